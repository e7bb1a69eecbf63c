/*
 * Runs the offline recognizer on scripted models and checks its text, timings, log lines and
 * encoder calls. The fixture's load() builds the models and then the manager that reads their
 * folder, so it comes before any use of manager_. Audio goes in as one vector to transcribe() or
 * through appendAudio() and finish(). The scripted encoder numbers its calls across a whole test
 * and keys a frame as call × 100 + frame, so an extra encoder run shifts the keys that later audio
 * needs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Unified/UnifiedAsrManager.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/SpokenTermScene.h"
#include "tests/Support/ScriptedUnifiedModels.h"

namespace {

using sonqua::DecodedToken;
using sonqua::TokenTiming;
using sonqua::UnifiedAsrManager;
using sonqua::UnifiedConfig;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::ScriptedUnifiedModels;
using tamsel::testing::SpokenTermScene;

class UnifiedAsrManagerTest : public ::testing::Test {
protected:
    // `tokens` lists the ids emitted at a key and `pieces` their text. U+2581 opens a word and
    // comes out as a leading space; a piece without it, such as "s", joins the word before.
    void load(std::map<int, std::vector<int>> tokens,
              std::map<int, std::string> pieces = {{1, "\u2581hello"}, {2, "\u2581world"}, {3, "s"}}) {
        ScriptedUnifiedModels::Options options;
        options.tokens = std::move(tokens);
        options.pieces = std::move(pieces);
        options.encoderFile = "parakeet_unified_encoder_int8.mlmodelc";
        options.melFrames = 1501;
        models_ = std::make_unique<ScriptedUnifiedModels>(options);
        manager_ =
            std::make_unique<UnifiedAsrManager>(platform::ModelConfiguration{}, UnifiedConfig(70, 13, 13));
        manager_->loadModelsFrom(models_->folder());
    }

    std::unique_ptr<ScriptedUnifiedModels> models_;
    // Declared after models_, so it is destroyed first, before the owner of the folder it was
    // loaded from.
    std::unique_ptr<UnifiedAsrManager> manager_;
};

TEST_F(UnifiedAsrManagerTest, NeedsItsModelsAndTranscribesNothingFromNoAudio) {
    UnifiedAsrManager fresh(std::nullopt, UnifiedConfig(70, 13, 13));
    EXPECT_EQ(fresh.displayName(), "Parakeet Unified 0.6B (offline 15s batch)");
    EXPECT_EQ(asrErrorMessage([&] { fresh.transcribe(std::vector<float>(16000)); }),
              sonqua::ASRError::notInitialized().what());
    // Nothing was appended, yet this throws: the check for loaded models comes before the
    // empty-buffer case, for which a loaded manager returns "".
    EXPECT_EQ(asrErrorMessage([&] { fresh.finish(); }), sonqua::ASRError::notInitialized().what());

    load({{3, {1}}});
    EXPECT_EQ(manager_->transcribe(std::vector<float>{}), "");
    EXPECT_TRUE(models_->encoderMelLengths().empty());
}

TEST_F(UnifiedAsrManagerTest, LoadingSaysItIsTheOfflineSetWithItsWindows) {
    const tamsel::testing::RecognizerLog log("UnifiedOffline");
    load({{3, {1}}});
    const std::vector<std::string> messages = log.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(),
              "Loading Parakeet Unified offline CoreML models from " + models_->folder().string() + "...");
    // The 15 s is rounded: 239360 samples at 16 kHz last 14.96 s, while the overlap of 32000 is
    // exactly 2 s.
    EXPECT_EQ(messages.back(), "Parakeet Unified offline models loaded (15 s window, 2 s overlap).");
}

TEST_F(UnifiedAsrManagerTest, DecodesEachWindowFromAFreshStateAndMergesThemOnTheGlobalFrameAxis) {
    // Window 1 starts at 207360 samples (global frame 162) and holds 48000 samples. Key 130 is frame
    // 130 of window 0 and global frame 192 of window 1, beyond what window 0 covers.
    load({{10, {1}}, {130, {2}}});
    const std::vector<float> samples(207360 + 48000, 0.0f);
    const auto result = manager_->transcribeWithTimings(samples);
    // Window 0 covers 239360 / 1280 = 187 frames, 0 … 186. The second "world" sits at 162 + 30 =
    // 192, past the overlap, so the merge must keep it although its id equals the one at frame
    // 130.
    EXPECT_EQ(result.text, "hello world world");
    EXPECT_EQ(models_->encoderMelLengths().size(), 2u);
    ASSERT_EQ(result.tokenTimings.size(), 3u);
    EXPECT_EQ(result.tokenTimings[0].token, " hello");
    EXPECT_NEAR(result.tokenTimings[0].startTime, 0.8, 1e-12);
    EXPECT_NEAR(result.tokenTimings[1].startTime, 130 * 0.08, 1e-12);
    EXPECT_NEAR(result.tokenTimings[2].startTime, 192 * 0.08, 1e-12);

    // Every window's first prediction step is fed the blank with zero states.
    std::vector<std::int32_t> windowStarts;
    for (const auto& call : models_->decoderCalls()) {
        // A zero h marks a step without history. A state carried over from window 0 would leave
        // window 1 out of the list.
        if (call.h == 0) {
            windowStarts.push_back(call.target);
        }
    }
    EXPECT_EQ(windowStarts, (std::vector<std::int32_t>{1024, 1024}));
}

TEST(UnifiedAsrManagerTimingsTest, EndsAtTheNextStartAndWithinTheClip) {
    const sonqua::Vocabulary vocabulary{{1, "\u2581hello"}, {3, "s"}};
    struct Case {
        std::vector<DecodedToken> tokens;
        std::optional<double> clip;
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<Case> cases{
        // Two tokens on one frame share their start; the first ends there.
        {{{1, 5, 0.9f, 0}, {3, 5, 0.8f, 0}}, std::nullopt, {{0.4, 0.4}, {0.4, 0.48}}},
        // Ids outside the vocabulary are skipped.
        {{{1, 5, 0.9f, 0}, {7, 6, 0.8f, 0}}, std::nullopt, {{0.4, 0.48}}},
        // The last token ends with the clip, unless it starts after it.
        {{{1, 5, 0.9f, 0}}, 0.45, {{0.4, 0.45}}},
        {{{1, 5, 0.9f, 0}}, 0.3, {{0.4, 0.4}}},
        {{{1, 5, 0.9f, 0}}, 1.0, {{0.4, 0.48}}},
    };
    for (const auto& c : cases) {
        const auto timings = UnifiedAsrManager::tokenTimings(c.tokens, 0.08, vocabulary, c.clip);
        ASSERT_EQ(timings.size(), c.expected.size());
        for (std::size_t i = 0; i < timings.size(); ++i) {
            EXPECT_NEAR(timings[i].startTime, c.expected[i].first, 1e-12) << i;
            EXPECT_NEAR(timings[i].endTime, c.expected[i].second, 1e-12) << i;
        }
    }
}

TEST_F(UnifiedAsrManagerTest, OnlyFinishChangesTheTranscriptAndEmptiesTheBuffer) {
    load({{3, {1}}});
    std::vector<std::string> published;
    manager_->setPartialTranscriptCallback([&](const std::string& text) { published.push_back(text); });
    // Finishing with an empty buffer must not run the encoder. If it did, the audio below would be
    // call 1 with keys from 100 on, and key 3 would never yield "hello".
    EXPECT_EQ(manager_->finish(), "");

    auto buffer = *platform::AudioPCMBuffer::make(sonqua::AudioConverter().targetFormat(), 16000);
    buffer.setFrameLength(16000);
    std::fill_n(buffer.floatChannelData(0), 16000, 0.0f);
    manager_->appendAudio(buffer);
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "");
    EXPECT_TRUE(models_->encoderMelLengths().empty());
    EXPECT_EQ(manager_->finish(), "hello");
    EXPECT_EQ(manager_->getPartialTranscript(), "hello");
    // Nothing is left to transcribe a second time.
    EXPECT_EQ(manager_->finish(), "");
    // One entry per finish(), empty results included; appending and processing publish nothing.
    EXPECT_EQ(published, (std::vector<std::string>{"", "hello", ""}));
    manager_->reset();
    EXPECT_EQ(manager_->getPartialTranscript(), "");
}

TEST_F(UnifiedAsrManagerTest, ASessionRescoresTheTextAndLeavesTheTimingsAsRecognized) {
    // "zefira" is heard where the CTC models hear "zephyra"; scripted encoder call n keys its frames
    // from n × 100.
    const SpokenTermScene scene;
    const int frame = 4 + SpokenTermScene::tokenLag;
    // One entry for each of the three successful transcriptions below. 48000 samples fit in a
    // single window, so they are encoder calls 0, 1 and 2 and hear the same word at the same
    // frame.
    load({{frame, {1}}, {100 + frame, {1}}, {200 + frame, {1}}}, {{1, "\u2581zefira"}});
    const auto samples = scene.audio({{"zephyra", 4}}, 48000);
    EXPECT_EQ(manager_->transcribe(samples), "zefira");

    manager_->configureVocabularyBoosting(SpokenTermScene::vocabulary({"Zephyra"}), scene.ctcModels());
    const auto result = manager_->transcribeWithTimings(samples);
    EXPECT_EQ(result.text, "Zephyra");
    ASSERT_EQ(result.tokenTimings.size(), 1u);
    EXPECT_EQ(result.tokenTimings[0].token, " zefira");
    EXPECT_NEAR(result.tokenTimings[0].startTime, frame * 0.08, 1e-12);

    // A session that cannot be made leaves the one before.
    std::filesystem::remove(sonqua::CtcModels::defaultCacheDirectory(sonqua::CtcModelVariant::ctc110m) /
                            "tokenizer.json");
    // Configuring reads the tokenizer file, so its removal makes this call throw. The "Zephyra"
    // session must still be in force afterwards, which the next transcription shows.
    EXPECT_THROW(
        manager_->configureVocabularyBoosting(SpokenTermScene::vocabulary({"Other"}), scene.ctcModels()),
        sonqua::CtcTokenizer::Error);
    EXPECT_EQ(manager_->transcribe(samples), "Zephyra");
}

} // namespace
