/*
 * Drives the decoder over scripted prediction and joint networks and checks the emitted tokens,
 * the state carried between calls, the symbol limit and the handling of missing outputs. A test
 * chooses a script, which maps a frame's key to the tokens the joint network yields there, then
 * passes frames carrying those keys to decode. The scripted models record their calls, so a test
 * can see which token and state were fed as well as what came out. State lives in the decoder from
 * one decode to the next until reset or a new script.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedRnntDecoder.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/ScriptedUnifiedModels.h"

namespace {

using sonqua::UnifiedConfig;
using sonqua::UnifiedRnntDecoder;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::ScriptedUnifiedModels;
using Emission = UnifiedRnntDecoder::Emission;

// [1, 2, keys.size()]: frame t carries keys[t] in channel 0.
std::shared_ptr<platform::MultiArray> encodedFrames(const std::vector<int>& keys) {
    // Channel 0 fills the first half of the values and channel 1 the second, which stays 0.5. Keys
    // {4, 5, 6} give 4, 5, 6, 0.5, 0.5, 0.5.
    std::vector<double> values(2 * keys.size(), 0.5);
    for (std::size_t t = 0; t < keys.size(); ++t) {
        values[t] = keys[t];
    }
    return FakeModelBackend::array(platform::MultiArrayDataType::float32, {1, 2, keys.size()}, values);
}

class UnifiedRnntDecoderTest : public ::testing::Test {
protected:
    // The models come first because the decoder is loaded from their bundles. Calling this again
    // within a test starts over with a new decoder and empty state.
    void script(ScriptedUnifiedModels::Options options) {
        models_ = std::make_unique<ScriptedUnifiedModels>(std::move(options));
        decoder_ = std::make_unique<UnifiedRnntDecoder>(platform::Model::load(models_->decoderBundle()),
                                                        platform::Model::load(models_->jointBundle()),
                                                        UnifiedConfig(70, 13, 13));
    }

    std::unique_ptr<ScriptedUnifiedModels> models_;
    std::unique_ptr<UnifiedRnntDecoder> decoder_;
};

TEST_F(UnifiedRnntDecoderTest, AnEmptyRangeStillRunsOnePredictionStep) {
    script({});
    // The range 1 to 1 holds no frame, so the joint network is not asked, yet the prediction
    // network is fed the blank, 1024.
    EXPECT_TRUE(decoder_->decode(*encodedFrames({1, 2}), 1, 1, 0).empty());
    EXPECT_EQ(models_->jointCalls(), 0u);
    ASSERT_EQ(models_->decoderCalls().size(), 1u);
    EXPECT_EQ(models_->decoderCalls()[0].target, 1024);
    EXPECT_EQ(decoder_->lastToken(), 1024);
}

TEST_F(UnifiedRnntDecoderTest, ContinuesFromTheStatesBeforeTheLastToken) {
    ScriptedUnifiedModels::Options options;
    options.tokens = {{5, {1, 2}}};
    script(options);
    const auto emissions = decoder_->decode(*encodedFrames({4, 5, 6}), 0, 3, 100);
    // Key 5 sits at index 1 and the last argument offsets frames by 100, hence frame 101 for both
    // tokens. The scripted probability is the key plus 0.01 for the second symbol.
    EXPECT_EQ(emissions, (std::vector<Emission>{{1, 101, 5.0f}, {2, 101, 5.01f}}));
    decoder_->decode(*encodedFrames({7}), 0, 1, 103);
    const auto calls = models_->decoderCalls();
    // blank (h 0), a (h 1), b (h 2); the next call feeds b again with the states b was fed with.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].target, 2);
    EXPECT_EQ(calls[2].h, 2.0f);
    EXPECT_EQ(calls[3].target, 2);
    EXPECT_EQ(calls[3].h, 2.0f);

    decoder_->reset();
    // Decoding no frames still feeds the prediction network once, which makes the state after the
    // reset visible.
    decoder_->decode(*encodedFrames({}), 0, 0, 0);
    EXPECT_EQ(models_->decoderCalls().back().target, 1024);
    EXPECT_EQ(models_->decoderCalls().back().h, 0.0f);
}

TEST_F(UnifiedRnntDecoderTest, EmitsAtMostTheSymbolLimitPerFrame) {
    ScriptedUnifiedModels::Options options;
    options.tokens = {{3, std::vector<int>(12, 2)}, {4, {1}}};
    script(options);
    const auto emissions = decoder_->decode(*encodedFrames({3, 4}), 0, 2, 0);
    // Key 3 offers 12 tokens but frame 0 gives up 10, at indices 0 to 9. Decoding then moves on,
    // and the eleventh emission is frame 1's.
    ASSERT_EQ(emissions.size(), 11u);
    EXPECT_EQ(emissions[9].frame, 0);
    EXPECT_EQ(emissions[10], (Emission{1, 1, 4.0f}));
}

TEST_F(UnifiedRnntDecoderTest, AMissingOutputFailsAndKeepsTheState) {
    ScriptedUnifiedModels::Options noProb;
    noProb.tokens = {{1, {3}}};
    noProb.omittedOutputs["joint"] = {"token_prob"};
    script(noProb);
    // A missing probability is tolerated: the token is kept with confidence 0. A missing token id
    // or state, below, raises an error instead.
    EXPECT_EQ(decoder_->decode(*encodedFrames({1}), 0, 1, 0), (std::vector<Emission>{{3, 0, 0.0f}}));

    ScriptedUnifiedModels::Options noToken;
    noToken.omittedOutputs["joint"] = {"token_id"};
    script(noToken);
    EXPECT_EQ(asrErrorMessage([&] { decoder_->decode(*encodedFrames({1}), 0, 1, 0); }),
              "ASR processing failed: Unified joint decision missing token_id");
    EXPECT_EQ(decoder_->lastToken(), 1024);

    ScriptedUnifiedModels::Options noState;
    noState.omittedOutputs["decoder"] = {"h_out"};
    script(noState);
    EXPECT_EQ(asrErrorMessage([&] { decoder_->decode(*encodedFrames({1}), 0, 1, 0); }),
              "ASR processing failed: Unified decoder failed");
}

} // namespace
