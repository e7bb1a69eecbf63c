#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Unified/StreamingUnifiedAsrManager.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/ScriptedUnifiedModels.h"

namespace {

using sonqua::StreamingUnifiedAsrManager;
using sonqua::TokenTiming;
using sonqua::UnifiedConfig;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::ScriptedUnifiedModels;

platform::AudioPCMBuffer silence(std::size_t count) {
    auto buffer = *platform::AudioPCMBuffer::make(
        sonqua::AudioConverter().targetFormat(), static_cast<std::uint32_t>(std::max<std::size_t>(count, 1)));
    buffer.setFrameLength(static_cast<std::uint32_t>(count));
    std::fill_n(buffer.floatChannelData(0), count, 0.0f);
    return buffer;
}

class StreamingUnifiedAsrManagerTest : public ::testing::Test {
protected:
    void load(std::map<int, std::vector<int>> tokens) {
        ScriptedUnifiedModels::Options options;
        options.tokens = std::move(tokens);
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

} // namespace
