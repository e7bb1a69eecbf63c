#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Streaming/RnntDecoder.h"
#include "Sonqua/ASR/Streaming/RnntDecoderError.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedEouModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::RnntDecoder;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::ScriptedEouModels;

using Tokens = std::map<int, ScriptedEouModels::FrameTokens>;

// Encoder frames as the scripted stages read them: window in channel 0, frame in channel 1.
std::shared_ptr<MultiArray> encoderFrames(int window, std::size_t frames) {
    auto encoded = MultiArray::make({1, 4, frames}, MultiArrayDataType::float32);
    for (std::size_t t = 0; t < frames; ++t) {
        const std::size_t windowIndex[] = {0, 0, t};
        const std::size_t frameIndex[] = {0, 1, t};
        encoded->setNumber(windowIndex, window);
        encoded->setNumber(frameIndex, static_cast<double>(t));
    }
    return encoded;
}

class RnntDecoderTest : public ::testing::Test {
protected:
    void script(Tokens tokens, ScriptedEouModels::Options options = {}) {
        options.tokens = std::move(tokens);
        models_ = std::make_unique<ScriptedEouModels>(std::move(options));
        const auto& folder = models_->folder();
        std::shared_ptr<Model> fused;
        if (models_->options().fusedStage) {
            fused = Model::load(folder / "decoder_joint_decision_fused.mlmodelc");
        }
        decoder_ = std::make_unique<RnntDecoder>(Model::load(folder / "decoder.mlmodelc"),
                                                 Model::load(folder / "joint_decision.mlmodelc"), fused);
    }
    // The state's first element counts the steps whose tokens were kept.
    double keptSteps() const { return decoder_->hState()->number(0); }

    std::unique_ptr<ScriptedEouModels> models_;
    std::unique_ptr<RnntDecoder> decoder_;
};

TEST_F(RnntDecoderTest, DecodesTheValidFramesFromTheFirstOneAskedFor) {
    script({{0, {{0, {5}}, {1, {6}}, {2, {7}}, {3, {8}}}}});
    struct Case {
        int skipFrames;
        std::optional<int> validOutLen;
        std::vector<int> tokens;
    };
    for (const Case& c : {Case{0, std::nullopt, {5, 6, 7, 8}}, Case{1, 3, {6, 7}}, Case{0, 9, {5, 6, 7, 8}},
                          Case{0, 0, {}}, Case{4, std::nullopt, {}}, Case{3, 2, {}}}) {
        SCOPED_TRACE(c.skipFrames);
        decoder_->resetState();
        const auto result = decoder_->decodeWithEOU(*encoderFrames(0, 4), 7, c.skipFrames, c.validOutLen);
        EXPECT_EQ(result.tokenIds, c.tokens);
        EXPECT_FALSE(result.eouDetected);
        EXPECT_EQ(keptSteps(), static_cast<double>(c.tokens.size()));
        EXPECT_EQ(decoder_->lastToken(), c.tokens.empty() ? RnntDecoder::blankId : c.tokens.back());
    }
}

TEST_F(RnntDecoderTest, TwoTokensOnAFrameStandTwiceAndNoThirdStepRuns) {
    script({{0, {{0, {5, 6, 7}}, {1, {8}}}}});
    const auto result = decoder_->decodeWithEOU(*encoderFrames(0, 2), 0, 0, std::nullopt);
    EXPECT_EQ(result.tokenIds, (std::vector<int>{5, 6, 8}));
    EXPECT_EQ(result.tokenFrames, (std::vector<int>{0, 0, 1}));
    // Two steps on frame 0, two on frame 1 (the token, then the blank).
    EXPECT_EQ(models_->tokenStepCalls(), 4u);
    EXPECT_EQ(models_->targets(), (std::vector<std::int32_t>{RnntDecoder::blankId, 5, 6, 8}));
}

TEST_F(RnntDecoderTest, TheEndOfUtteranceStopsWithTheTokensBeforeIt) {
    for (bool fused : {false, true}) {
        SCOPED_TRACE(fused);
        ScriptedEouModels::Options options;
        options.fusedStage = fused;
        script({{0, {{0, {5}}, {1, {RnntDecoder::eouId}}, {2, {6}}}}, {1, {{0, {RnntDecoder::eouId, 5}}}}},
               options);
        EXPECT_EQ(decoder_->usesFusedStage(), fused);
        const auto stopped = decoder_->decodeWithEOU(*encoderFrames(0, 3), 0, 0, std::nullopt);
        EXPECT_EQ(stopped.tokenIds, std::vector<int>{5});
        EXPECT_EQ(stopped.tokenFrames, std::vector<int>{0});
        EXPECT_TRUE(stopped.eouDetected);
        EXPECT_EQ(decoder_->lastToken(), 5);
        EXPECT_EQ(keptSteps(), 1.0);

        const auto first = decoder_->decodeWithEOU(*encoderFrames(1, 2), 0, 0, std::nullopt);
        EXPECT_EQ(first, (RnntDecoder::DecodeResult{{}, {}, true}));
        EXPECT_EQ(decoder_->lastToken(), 5);
        EXPECT_EQ(keptSteps(), 1.0);
    }
}

TEST_F(RnntDecoderTest, AResetFeedsTheBlankAndZeroStates) {
    script({{0, {{0, {5}}}}});
    decoder_->decodeWithEOU(*encoderFrames(0, 1), 0, 0, std::nullopt);
    EXPECT_EQ(decoder_->lastToken(), 5);
    decoder_->resetState();
    EXPECT_EQ(keptSteps(), 0.0);
    decoder_->decodeWithEOU(*encoderFrames(0, 1), 0, 0, std::nullopt);
    EXPECT_EQ(models_->targets(),
              (std::vector<std::int32_t>{RnntDecoder::blankId, 5, RnntDecoder::blankId, 5}));
}

TEST_F(RnntDecoderTest, TheJointGetsThePredictionNetworksLastTimeStep) {
    for (std::size_t steps : {1u, 2u, 3u}) {
        SCOPED_TRACE(steps);
        ScriptedEouModels::Options options;
        options.decoderSteps = steps;
        script({{0, {{0, {5}}}}}, options);
        EXPECT_EQ(decoder_->decodeWithEOU(*encoderFrames(0, 1), 0, 0, std::nullopt).tokenIds,
                  std::vector<int>{5});
        // Time step t holds t + 1.
        EXPECT_EQ(models_->decoderStepsSeen(), std::vector<float>(2, static_cast<float>(steps)));
    }
}

TEST_F(RnntDecoderTest, AMissingOutputFailsNamingItAndChangesNoState) {
    struct Case {
        std::string stage;
        std::string output;
        bool fused;
    };
    for (const Case& c :
         {Case{"decoder", "decoder", false}, Case{"decoder", "h_out", false}, Case{"decoder", "c_out", false},
          Case{"joint_decision", "token_id", false}, Case{"decoder_joint_decision_fused", "h_out", true}}) {
        SCOPED_TRACE(c.stage + " " + c.output);
        ScriptedEouModels::Options options;
        options.fusedStage = c.fused;
        options.omittedOutputs[c.stage] = {c.output};
        script({{0, {{0, {5}}, {1, {6}}}}}, options);
        try {
            decoder_->decodeWithEOU(*encoderFrames(0, 2), 0, 0, std::nullopt);
            ADD_FAILURE() << "decoded";
        } catch (const sonqua::RnntDecoderError& error) {
            EXPECT_EQ(error.what(), "RNNT decoder missing expected output: " + c.output);
            EXPECT_EQ(error.outputName(), c.output);
        }
        EXPECT_EQ(decoder_->lastToken(), RnntDecoder::blankId);
        EXPECT_EQ(keptSteps(), 0.0);
    }
}

TEST_F(RnntDecoderTest, AFailingStepLosesTheCallsTokensAndKeepsTheStateItHad) {
    script({{0, {{0, {5}}}}, {1, {{0, {6}}, {1, {7}}}}});
    decoder_->decodeWithEOU(*encoderFrames(0, 1), 0, 0, 1);
    ASSERT_EQ(decoder_->lastToken(), 5);
    // Window 1 emits 6 and the blank on frame 0, then its frame 1 fails.
    models_->failNextTokenSteps(1, 2);
    EXPECT_THROW(decoder_->decodeWithEOU(*encoderFrames(1, 2), 0, 0, std::nullopt), platform::Error);
    EXPECT_EQ(decoder_->lastToken(), 5);
    EXPECT_EQ(keptSteps(), 1.0);
    // The retry continues from 5.
    const auto retried = decoder_->decodeWithEOU(*encoderFrames(1, 2), 0, 0, std::nullopt);
    EXPECT_EQ(retried.tokenIds, (std::vector<int>{6, 7}));
    EXPECT_EQ(models_->targets().back(), 7);
    EXPECT_EQ(models_->targets()[models_->targets().size() - 4], 5);
}

// Outputs of a joint network that a downloaded model could declare.
TEST(RnntDecoderOutputs, UnusableEncoderOrTokenOutputsFailAsProcessingErrors) {
    tamsel::testing::TemporaryDirectory directory;
    tamsel::testing::FakeModelBackend backend;
    const std::vector<std::size_t> state{1, 1, 640};
    const auto decoder = tamsel::testing::FakeModelBundle()
                             .backend(backend.name())
                             .input("targets", MultiArrayDataType::int32, {1, 1})
                             .input("target_length", MultiArrayDataType::int32, {1})
                             .input("h_in", MultiArrayDataType::float32, state)
                             .input("c_in", MultiArrayDataType::float32, state)
                             .output("decoder", MultiArrayDataType::float32, {1, 3, 1})
                             .output("h_out", MultiArrayDataType::float32, state)
                             .output("c_out", MultiArrayDataType::float32, state)
                             .writeCompiled(directory.path(), "decoder");
    const auto joint = tamsel::testing::FakeModelBundle()
                           .backend(backend.name())
                           .input("encoder_step", MultiArrayDataType::float32, {1, 4, 1})
                           .input("decoder_step", MultiArrayDataType::float32, {1, 3, 1})
                           .output("token_id", MultiArrayDataType::float32, {0})
                           .writeCompiled(directory.path(), "joint");
    RnntDecoder rnnt(Model::load(decoder), Model::load(joint));
    backend.setScript([](const tamsel::testing::FakeModelBackend::Request& request) {
        platform::DictionaryFeatureProvider outputs;
        const auto& declared = request.context.description.outputDescriptionsByName;
        if (declared.contains("token_id")) {
            outputs.set("token_id", platform::FeatureValue(request.output("token_id", {0}, {})));
        } else {
            outputs.set("decoder", platform::FeatureValue(request.output("decoder", {0, 0, 0})));
            outputs.set("h_out", platform::FeatureValue(request.inputs.multiArray("h_in")));
            outputs.set("c_out", platform::FeatureValue(request.inputs.multiArray("c_in")));
        }
        return outputs;
    });
    const auto message = [&](const MultiArray& encoded) {
        return asrErrorMessage([&] { rnnt.decodeWithEOU(encoded, 0, 0, std::nullopt); });
    };
    EXPECT_EQ(message(*encoderFrames(0, 1)),
              "ASR processing failed: The joint network's \"token_id\" output is empty");
    const std::string encoderRefused =
        "ASR processing failed: The encoder output must be a float array of rank 3 or more";
    EXPECT_EQ(message(*MultiArray::make({4, 1}, MultiArrayDataType::float32)), encoderRefused);
    EXPECT_EQ(message(*MultiArray::make({1, 4, 1}, MultiArrayDataType::int32)), encoderRefused);
    EXPECT_EQ(message(*MultiArray::make({0, 4, 1}, MultiArrayDataType::float32)), encoderRefused);
}

} // namespace
