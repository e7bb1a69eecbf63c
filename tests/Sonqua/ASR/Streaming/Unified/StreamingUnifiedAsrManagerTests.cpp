#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Unified/StreamingUnifiedAsrManager.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/SpokenTermScene.h"
#include "tests/Support/ScriptedUnifiedModels.h"
#include "tests/Support/StreamingInputBuffer.h"

namespace {

using sonqua::StreamingUnifiedAsrManager;
using sonqua::TokenTiming;
using sonqua::UnifiedConfig;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::ScriptedUnifiedModels;
using tamsel::testing::SpokenTermScene;

platform::AudioPCMBuffer silence(std::size_t count) {
    return tamsel::testing::streamingInputBuffer(std::vector<float>(count, 0.0f));
}

// The scripted joint's key for global encoder frame `frame` of the 2080 ms preset: window n decodes
// frames 13n … 13n + 12 and starts at frame max(0, 13n − 70).
int keyOfFrame(int frame) {
    const int window = frame / 13;
    return window * 100 + frame - std::max(0, 13 * window - 70);
}

class StreamingUnifiedAsrManagerTest : public ::testing::Test {
protected:
    void load(std::map<int, std::vector<int>> tokens,
              std::map<int, std::string> pieces = {{1, "\u2581hello"}, {2, "\u2581world"}, {3, "s"}}) {
        ScriptedUnifiedModels::Options options;
        options.tokens = std::move(tokens);
        options.pieces = std::move(pieces);
        options.encoderFile = "parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc";
        models_ = std::make_unique<ScriptedUnifiedModels>(options);
        manager_ = std::make_unique<StreamingUnifiedAsrManager>(platform::ModelConfiguration{},
                                                                UnifiedConfig(70, 13, 13));
        manager_->loadModelsFrom(models_->folder());
    }

    std::unique_ptr<ScriptedUnifiedModels> models_;
    std::unique_ptr<StreamingUnifiedAsrManager> manager_;
};

TEST_F(StreamingUnifiedAsrManagerTest, DecodesAllButTheLookAheadOfEachWindow) {
    StreamingUnifiedAsrManager fresh(std::nullopt, UnifiedConfig(70, 13, 13));
    EXPECT_EQ(fresh.displayName(), "Parakeet Unified 0.6B (2080ms)");
    EXPECT_EQ(asrErrorMessage([&] { fresh.processBufferedAudio(); }),
              sonqua::ASRError::notInitialized().what());

    // Window 0 decodes frames 0 … 12 (keys 0 … 12); its frames 13 … 25 wait for the next window.
    load({{12, {1}}, {13, {2}}, {113, {3}}});
    manager_->appendAudio(silence(33279));
    manager_->processBufferedAudio();
    EXPECT_TRUE(models_->encoderMelLengths().empty());
    manager_->appendAudio(silence(1));
    manager_->processBufferedAudio();
    EXPECT_EQ(models_->encoderMelLengths(), (std::vector<std::int64_t>{208}));
    EXPECT_EQ(manager_->getPartialTranscript(), "hello");
    // The next window needs 49920 samples and decodes frames 13 … 25 of its own (keys 113 …).
    manager_->appendAudio(silence(16639));
    manager_->processBufferedAudio();
    EXPECT_EQ(models_->encoderMelLengths().size(), 1u);
    manager_->appendAudio(silence(1));
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "hellos");
}

TEST_F(StreamingUnifiedAsrManagerTest, FinishAtAWindowsEndDecodesItsLookAhead) {
    load({{13, {2}}, {125, {1}}});
    manager_->appendAudio(silence(33280));
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "");
    // The final window covers the same audio and decodes frames 13 … 25 (keys 113 … 125).
    EXPECT_EQ(manager_->finish(), "hello");
    EXPECT_EQ(models_->encoderMelLengths().size(), 2u);
    EXPECT_EQ(manager_->finish(), "hello");
    EXPECT_EQ(models_->encoderMelLengths().size(), 2u);
    manager_->reset();
    EXPECT_EQ(manager_->finish(), "");
}

TEST_F(StreamingUnifiedAsrManagerTest, TokensOnOneFrameShareTheirStart) {
    load({{5, {1, 3}}});
    manager_->appendAudio(silence(33280));
    manager_->processBufferedAudio();
    const auto timings = manager_->consumeTokenTimings();
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_EQ(timings[0].token, " hello");
    EXPECT_DOUBLE_EQ(timings[0].startTime, 0.4);
    EXPECT_DOUBLE_EQ(timings[0].endTime, 0.4);
    EXPECT_DOUBLE_EQ(timings[1].startTime, 0.4);
    EXPECT_NEAR(timings[1].endTime, 0.48, 1e-12);
    EXPECT_TRUE(manager_->consumeWordTimings().empty());
    EXPECT_EQ(manager_->getPartialTranscript(), "hellos");
}

// Vocabulary boosting: "zefira" is heard where the CTC models hear "zephyra", so a rescore makes it
// "Zephyra".
class StreamingUnifiedVocabularyTest : public StreamingUnifiedAsrManagerTest {
protected:
    static constexpr int zefira = 1;
    static constexpr int hello = 2;

    void loadWords(std::map<int, std::vector<int>> tokens) {
        load(std::move(tokens), {{zefira, "\u2581zefira"}, {hello, "\u2581hello"}});
    }
    void configure() {
        manager_->configureVocabularyBoosting(SpokenTermScene::vocabulary({"Zephyra"}), scene_.ctcModels());
    }
    std::size_t rescores() const { return scene_.models().melCalls(); }

    SpokenTermScene scene_;
};

TEST_F(StreamingUnifiedVocabularyTest, FinishRescoresEveryPendingWordAndTheTimingsStayAsHeard) {
    loadWords({{keyOfFrame(4 + SpokenTermScene::tokenLag), {zefira}}});
    const tamsel::testing::RecognizerLog log("UnifiedStreaming");
    configure();
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Vocabulary boosting configured with 1 terms"});
    std::vector<std::string> partials;
    manager_->setPartialTranscriptCallback([&](const std::string& text) { partials.push_back(text); });
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(scene_.audio({{"zephyra", 4}}, 33280)));
    manager_->processBufferedAudio();
    // Less than 15 s of audio: the word waits.
    EXPECT_EQ(manager_->getPartialTranscript(), "zefira");
    EXPECT_EQ(rescores(), 0u);
    EXPECT_EQ(manager_->finish(), "Zephyra");
    EXPECT_EQ(partials, (std::vector<std::string>{"zefira", "Zephyra"}));
    const auto timings = manager_->consumeTokenTimings();
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_EQ(timings[0].token, " zefira");
}

TEST_F(StreamingUnifiedVocabularyTest, AnUnforcedSegmentNeedsFifteenSecondsAndEndsBeforeTheLastWord) {
    // "hello" at 8 s; a second "zephyra" at 12 s is heard near no word.
    loadWords({{keyOfFrame(4 + SpokenTermScene::tokenLag), {zefira}}, {keyOfFrame(100), {hello}}});
    configure();
    const auto audio = scene_.audio({{"zephyra", 4}, {"zephyra", 150}}, 240000);
    manager_->appendAudio(
        tamsel::testing::streamingInputBuffer(std::vector<float>(audio.begin(), audio.end() - 1)));
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "zefira hello");
    EXPECT_EQ(rescores(), 0u);
    manager_->appendAudio(tamsel::testing::streamingInputBuffer({audio.back()}));
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "Zephyra hello");
    EXPECT_EQ(rescores(), 1u);
    // "hello" is rescored on finish with the audio from 7 s on: the term is heard, nothing changes,
    // and the word joins the text with one space.
    EXPECT_EQ(manager_->finish(), "Zephyra hello");
    EXPECT_EQ(rescores(), 2u);
}

TEST_F(StreamingUnifiedVocabularyTest, OnlyAudioAppendedAfterTheSessionIsRescored) {
    // The scripted encoder counts its calls on: the first run is a window and the final flush (calls
    // 0 and 1), each later one the final window alone.
    const auto spoken = scene_.audio({{"zephyra", 4}}, 33280);
    const int frame = 4 + SpokenTermScene::tokenLag;
    loadWords({{frame, {zefira}}, {200 + frame, {zefira}}, {300 + frame, {zefira}}});
    // Recognized before the session: stays as it was.
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(spoken));
    manager_->processBufferedAudio();
    configure();
    EXPECT_EQ(manager_->finish(), "zefira");
    EXPECT_EQ(rescores(), 0u);

    // The session outlives reset(), and the rescoring audio starts again at sample 0.
    manager_->reset();
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(spoken));
    EXPECT_EQ(manager_->finish(), "Zephyra");
    EXPECT_EQ(rescores(), 1u);

    // Received before the session, decoded after: the word's audio is not kept, so it stays unrescored.
    manager_->reset();
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(spoken));
    configure();
    EXPECT_EQ(manager_->finish(), "zefira");
    EXPECT_EQ(rescores(), 1u);
}

} // namespace
