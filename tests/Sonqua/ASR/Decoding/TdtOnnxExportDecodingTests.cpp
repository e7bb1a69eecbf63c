#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Decoding/TdtDecoderV3.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Support/TdtExportGraphs.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::ASRConfig;
using sonqua::ASRError;
using sonqua::ParakeetTdtExport;
using sonqua::TdtDecoderState;
using sonqua::TdtDecoderV3;
using sonqua::TdtDecodingOptions;
using sonqua::TdtHypothesis;
using tamsel::testing::TemporaryDirectory;
using Frames = std::vector<std::int64_t>;

// Tokens 0 to 5 and the blank, 6; the graph's logits are the first 12 values of each encoder frame, the
// token just fed lowered by 20.
constexpr std::size_t tokenCount = 7;
constexpr int blank = 6;
constexpr std::size_t frameWidth = ParakeetTdtExport::encoderWidth;

// The probability the decoder reports for a token whose logit is `logit` while the other six are 0, or
// five are 0 and the token just fed, when it is not the blank, is lowered to -20.
float probabilityOf(float logit, bool lowersFedToken) {
    const double others = lowersFedToken ? 5.0 + std::exp(-20.0) : 6.0;
    return static_cast<float>(std::exp(double{logit}) / (std::exp(double{logit}) + others));
}

// The states the test graph leaves after being fed `targets` in order from zero states.
float firstStateAfter(const std::vector<int>& targets) {
    float value = 0;
    for (const int target : targets) {
        value = value * 8 + static_cast<float>(target + 1);
    }
    return value;
}

// An encoder output [1, 1024, frames] whose frames decide blank for one frame, except where a test
// writes another decision.
class EncoderFrames {
public:
    explicit EncoderFrames(std::size_t frames)
        : frames_(frames), array_(MultiArray::make({1, frameWidth, frames}, MultiArrayDataType::float32)) {
        for (std::size_t i = 0; i < array_->count(); ++i) {
            array_->setNumber(i, 0);
        }
        for (std::size_t t = 0; t < frames; ++t) {
            decide(t, blank, 1, 10);
        }
    }

    EncoderFrames& decide(std::size_t frame, int token, int durationClass, float logit = 10) {
        for (std::size_t row = 0; row < tokenCount + ParakeetTdtExport::durationCount; ++row) {
            set(row, frame, 0);
        }
        set(static_cast<std::size_t>(token), frame, logit);
        set(tokenCount + static_cast<std::size_t>(durationClass), frame, 10);
        return *this;
    }

    std::int64_t count() const { return static_cast<std::int64_t>(frames_); }
    const std::shared_ptr<MultiArray>& array() const { return array_; }

private:
    void set(std::size_t row, std::size_t frame, float value) {
        array_->setNumber(row * frames_ + frame, value);
    }

    std::size_t frames_;
    std::shared_ptr<MultiArray> array_;
};

class TdtFusedDecodingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        graphs_ = new TemporaryDirectory();
        made_ = tamsel::testing::makeTdtExportGraphs(graphs_->path(), tokenCount);
    }
    static void TearDownTestSuite() {
        delete graphs_;
        graphs_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(made_) << "python3-onnx could not make the test graphs"; }

    // The decoder-joint bundle over the test graph, its logits declared `tokenCount` + 5 wide, or of
    // a width left open.
    std::shared_ptr<Model> decoderJoint(const std::string& name = "JointDecisionv3.mlmodelc",
                                        bool openWidth = false) {
        const fs::path graph = graphs_->path() / "decoder_joint.onnx";
        auto manifest =
            ParakeetTdtExport::decoderJointManifest("decoder_joint.onnx", fs::file_size(graph), tokenCount);
        if (openWidth) {
            manifest.description.outputDescriptionsByName.at("outputs").multiArrayConstraint->shape.back() =
                0;
        }
        return Model::load(tamsel::testing::writeGraphBundle(manifest, graph, directory_.path() / name));
    }

    static ASRConfig config(int blankId = blank) {
        ASRConfig configuration;
        configuration.tdtConfig.blankId = blankId;
        configuration.encoderHiddenSize = static_cast<std::int64_t>(frameWidth);
        return configuration;
    }

    static TdtHypothesis decode(const Model& model, const EncoderFrames& frames, TdtDecoderState& state,
                                const TdtDecodingOptions& options = {},
                                const std::unordered_set<int>& punctuation = {}, int blankId = blank) {
        const TdtDecoderV3 decoder(config(blankId));
        return decoder.decodeWithTimings(frames.array(), frames.count(), frames.count(), model, model, state,
                                         options, nullptr, &punctuation);
    }

    // Every element of both state arrays as the graph leaves them after `targets`.
    static void expectStatesAfter(const TdtDecoderState& state, const std::vector<int>& targets) {
        const float first = firstStateAfter(targets);
        const auto count = static_cast<float>(targets.size());
        ASSERT_EQ(state.hiddenState->shape(), (std::vector<std::size_t>{2, 1, 640}));
        for (std::size_t i = 0; i < state.hiddenState->count(); ++i) {
            ASSERT_EQ(state.hiddenState->number(i), first) << "first state, element " << i;
            ASSERT_EQ(state.cellState->number(i), count) << "second state, element " << i;
        }
    }

    TemporaryDirectory directory_;
    static inline TemporaryDirectory* graphs_ = nullptr;
    static inline bool made_ = false;
};

TEST_F(TdtFusedDecodingTest, DecisionsComeFromTheLogitsAndTheStatesMoveOnlyWhenATokenIsEmitted) {
    auto model = decoderJoint();
    EncoderFrames frames(12);
    // A blank of three frames at 8 skips the token written at 9.
    frames.decide(2, 1, 1, 2).decide(5, 3, 2).decide(7, 5, 1).decide(8, blank, 3).decide(9, 4, 1);
    TdtDecoderState state(2);

    const TdtHypothesis hypothesis = decode(*model, frames, state);

    EXPECT_EQ(hypothesis.ySequence, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(hypothesis.timestamps, (Frames{2, 5, 7}));
    EXPECT_EQ(hypothesis.tokenDurations, (Frames{1, 2, 1}));
    ASSERT_EQ(hypothesis.tokenConfidences.size(), 3u);
    EXPECT_FLOAT_EQ(hypothesis.tokenConfidences[0], probabilityOf(2, false));
    EXPECT_FLOAT_EQ(hypothesis.tokenConfidences[1], probabilityOf(10, true));
    EXPECT_FLOAT_EQ(hypothesis.tokenConfidences[2], probabilityOf(10, true));
    EXPECT_EQ(hypothesis.lastToken, 5);
    // The network was fed the blank, then each token but the last, whose decisions are still to come;
    // nine blank decisions between them left the states alone.
    expectStatesAfter(state, {blank, 1, 3});
    ASSERT_TRUE(state.predictorOutput);
    EXPECT_EQ(state.predictorOutput->dataType(), MultiArrayDataType::int32);
    EXPECT_EQ(state.predictorOutput->number(0), 5);
    EXPECT_EQ(state.lastToken, 5);
    EXPECT_EQ(state.timeJump, 0);
}

TEST_F(TdtFusedDecodingTest, TheNextWindowGoesOnFromTheCarriedStateWithOrWithoutItsCachedDecoderSide) {
    auto model = decoderJoint();
    struct Case {
        const char* name;
        // Token 2 counted as punctuation drops the cached decoder side at the window's end.
        std::unordered_set<int> punctuation;
        bool cachedAfterFirstWindow;
    };
    for (const Case& c : {Case{"cached", {}, true}, Case{"rebuilt", {2}, false}}) {
        TdtDecoderState state(2);
        decode(*model, EncoderFrames(6).decide(1, 2, 1), state, {}, c.punctuation);
        EXPECT_EQ(static_cast<bool>(state.predictorOutput), c.cachedAfterFirstWindow) << c.name;

        TdtDecodingOptions next;
        next.initialTimeIndexOverride = 0;
        next.globalFrameOffset = 6;
        const TdtHypothesis hypothesis =
            decode(*model, EncoderFrames(6).decide(2, 4, 1), state, next, c.punctuation);
        EXPECT_EQ(hypothesis.ySequence, (std::vector<int>{4})) << c.name;
        EXPECT_EQ(hypothesis.timestamps, (Frames{8})) << c.name;
        // Token 2 was fed once either way: a rebuilt decoder side does not feed it again.
        expectStatesAfter(state, {blank, 2});
    }
}

TEST_F(TdtFusedDecodingTest, LogitsOfAnotherWidthThanTheModelsTokensFailNamingTheBundle) {
    // A decoder of nine tokens over the seven-token graph.
    struct Case {
        std::string bundle;
        // The bundle leaves the logits' width open, so only the run can tell.
        bool openWidth;
        std::string message;
    };
    const std::vector<Case> cases{
        {"Declared.mlmodelc", false,
         "Decoder-joint model Declared.mlmodelc gives 12 logits per step; 9 token and 5 duration logits "
         "expected"},
        {"Open.mlmodelc", true,
         "Decoder-joint model Open.mlmodelc gave 12 logits; 9 token and 5 duration logits expected"},
    };
    for (const Case& c : cases) {
        auto model = decoderJoint(c.bundle, c.openWidth);
        TdtDecoderState state(2);
        try {
            decode(*model, EncoderFrames(4), state, {}, {}, 8);
            ADD_FAILURE() << c.bundle << ": decoded";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.description(), "ASR processing failed: " + c.message) << c.bundle;
        }
    }
}

} // namespace
