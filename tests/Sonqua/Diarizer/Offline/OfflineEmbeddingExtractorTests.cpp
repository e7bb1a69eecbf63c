/*
 * Checks the extractor's building blocks: reading input sizes from model descriptions, refusing
 * unsuitable models, comparing masks, padding inputs and embedding a single time span. Two kinds
 * of models are used. Bundles that only describe their inputs and outputs serve the constructor
 * tests, while scripted ones run and record what they received. The shape functions are static and
 * are tested on their own, because the constructor relies on such rules to turn flexible
 * dimensions into concrete ones.
 */
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtractor.h"

#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedOfflineDiarizerModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;
using tamsel::testing::FakeModelBundle;
using tamsel::testing::ScriptedOfflineDiarizerModels;
using ExtractorShape = std::vector<std::size_t>;

constexpr auto extractorF32 = MultiArrayDataType::float32;

// Returns the message so that tests can compare the whole text, which also pins down which check
// failed first.
template <class Work> std::string extractorFailure(Work work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

PLDATransform extractorPlda(const ScriptedOfflineDiarizerModels& models) {
    return PLDATransform(platform::Model::load(models.bundle("PldaRho")), {});
}

OfflineEmbeddingExtractor scriptedExtractor(const ScriptedOfflineDiarizerModels& models,
                                            const OfflineDiarizerConfig& config = {}) {
    return OfflineEmbeddingExtractor(platform::Model::load(models.bundle("FBank")),
                                     platform::Model::load(models.bundle("Embedding")), extractorPlda(models),
                                     config);
}

// Description-only FBank and embedding bundles with these audio and weights shapes.
struct DescribedExtractorModels {
    // Members are destroyed in reverse order, so the directory declared here outlives the two
    // model pointers held below it.
    tamsel::testing::TemporaryDirectory directory;
    std::shared_ptr<platform::Model> fbank;
    std::shared_ptr<platform::Model> embedding;

    DescribedExtractorModels(const ExtractorShape& audio, const ExtractorShape& weights,
                             bool withEmbeddingOutput = true) {
        // The FBank output and the embedding input share the shape {1, 80, 998}; the tests vary
        // only the audio and weights shapes.
        fbank = platform::Model::load(FakeModelBundle()
                                          .input("audio", extractorF32, audio)
                                          .output("fbank_features", extractorF32, {1, 80, 998})
                                          .writeCompiled(directory.path(), "FBank"));
        FakeModelBundle embeddingBundle;
        embeddingBundle.input("fbank_features", extractorF32, {1, 80, 998})
            .input("weights", extractorF32, weights);
        // The output exists in both cases with the same type and shape. Only its name differs, so
        // a refusal can only be due to the name.
        if (withEmbeddingOutput) {
            embeddingBundle.output("embedding", extractorF32, {1, 256});
        } else {
            embeddingBundle.output("vector", extractorF32, {1, 256});
        }
        embedding = platform::Model::load(embeddingBundle.writeCompiled(directory.path(), "Embedding"));
    }
};

TEST(OfflineEmbeddingExtractorTest, InputShapesComeFromTheModelsWithinOneWindow) {
    ScriptedOfflineDiarizerModels models;
    const DescribedExtractorModels described({1, 1, 160000}, {1, 589});
    const OfflineEmbeddingExtractor tenSeconds(described.fbank, described.embedding, extractorPlda(models),
                                               {});
    EXPECT_EQ(tenSeconds.audioSampleCount(), 160000u);
    EXPECT_EQ(tenSeconds.fbankInputShape(), (ExtractorShape{1, 1, 160000}));
    EXPECT_EQ(tenSeconds.weightFrameCount(), 589u);
    EXPECT_EQ(tenSeconds.weightInputShape(), (ExtractorShape{1, 589}));
    EXPECT_EQ(tenSeconds.modelBatchLimit(), 32u);

    // The configured window is now shorter than the model's input. 5 s at 16 kHz is 80000 samples,
    // so that is what gets filled, while the tensor keeps the 160000 the model demands.
    OfflineDiarizerConfig fiveSeconds;
    fiveSeconds.segmentation.windowDurationSeconds = 5.0;
    // Zero would make no progress, so it is raised to 1. At the other end, 100 is lowered to 32,
    // which is also the limit with the default configuration.
    fiveSeconds.embedding.batchSize = 0;
    const OfflineEmbeddingExtractor capped(described.fbank, described.embedding, extractorPlda(models),
                                           fiveSeconds);
    EXPECT_EQ(capped.audioSampleCount(), 80000u);
    EXPECT_EQ(capped.fbankInputShape(), (ExtractorShape{1, 1, 160000}));
    EXPECT_EQ(capped.modelBatchLimit(), 1u);

    fiveSeconds.embedding.batchSize = 100;
    EXPECT_EQ(
        OfflineEmbeddingExtractor(described.fbank, described.embedding, extractorPlda(models), fiveSeconds)
            .modelBatchLimit(),
        32u);

    // A weights input that fixes nothing takes the pipeline's 589 frames.
    const DescribedExtractorModels flexible({1, 1, 160000}, {});
    const OfflineEmbeddingExtractor open(flexible.fbank, flexible.embedding, extractorPlda(models), {});
    EXPECT_EQ(open.weightFrameCount(), 589u);
    EXPECT_EQ(open.weightInputShape(), (ExtractorShape{1, 589}));
}

// Each case hands the constructor a model that lacks one named feature and compares the full
// message. Where a model lacks several, the message also shows the order of the checks: FBank
// input first, then the embedding model's input, then its output.
TEST(OfflineEmbeddingExtractorTest, AModelWithoutTheExpectedFeatureIsRefusedWithItsMessage) {
    ScriptedOfflineDiarizerModels models;
    tamsel::testing::RecognizerLog log("OfflineEmbedding");
    const DescribedExtractorModels noOutput({1, 1, 160000}, {1, 589}, false);
    EXPECT_EQ(extractorFailure([&] {
                  OfflineEmbeddingExtractor(noOutput.fbank, noOutput.embedding, extractorPlda(models), {});
              }),
              "Processing failed: Embedding model missing `embedding` multiarray output");
    // The embedding model in the FBank model's place has no "audio" input.
    EXPECT_EQ(
        extractorFailure([&] {
            OfflineEmbeddingExtractor(noOutput.embedding, noOutput.embedding, extractorPlda(models), {});
        }),
        "Processing failed: FBANK model is missing `audio` multiarray input; required for offline pipeline");
    // The FBank model used as embedding model has neither the input nor the output. The message
    // names the input, so that is checked first.
    EXPECT_EQ(extractorFailure([&] {
                  OfflineEmbeddingExtractor(noOutput.fbank, noOutput.fbank, extractorPlda(models), {});
              }),
              "Processing failed: Embedding model missing `fbank_features` multiarray input");
    // The logged line carries the same text as the exception but without its "Processing failed: "
    // prefix.
    const auto messages = log.messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "Embedding model missing `embedding` multiarray output"),
        messages.end());
}

TEST(OfflineEmbeddingExtractorTest, ShapeFunctionsFillFlexibleDimensions) {
    // Sets only the fixed shape and leaves the shape constraint at its default. In these shapes a
    // zero stands for a dimension that is not fixed.
    const auto constraint = [](ExtractorShape shape) {
        MultiArrayConstraint result;
        result.shape = std::move(shape);
        return result;
    };
    struct CountCase {
        std::optional<MultiArrayConstraint> constraint;
        std::size_t expected;
    };
    // The rows fit one rule: take the last dimension that is not zero, and the default of 7 if
    // there is none. {589, 1} gives 1, so it is neither the largest dimension nor the product, and
    // {1, 1, 0} skips the open last place and gives 1.
    const std::vector<CountCase> counts{
        {constraint({1, 1, 160000}), 160000},
        {constraint({1, 1, 0}), 1},
        {constraint({589, 1}), 1},
        {constraint({0, 0}), 7},
        {constraint({}), 7},
        {std::nullopt, 7},
    };
    for (const auto& row : counts) {
        EXPECT_EQ(OfflineEmbeddingExtractor::resolveElementCount(row.constraint, 7), row.expected);
    }

    // Fixed dimensions win and only zeros are filled: the first becomes 2 and the last becomes 5,
    // although the fallback has fewer entries than the shape. With no fallback a zero becomes 1,
    // and an empty shape takes the fallback whole.
    EXPECT_EQ(OfflineEmbeddingExtractor::sanitizedShape(ExtractorShape{0, 1, 0}, ExtractorShape{2, 5}),
              (ExtractorShape{2, 1, 5}));
    EXPECT_EQ(OfflineEmbeddingExtractor::sanitizedShape(ExtractorShape{0}, ExtractorShape{}),
              (ExtractorShape{1}));
    EXPECT_EQ(OfflineEmbeddingExtractor::sanitizedShape(ExtractorShape{}, ExtractorShape{1, 589}),
              (ExtractorShape{1, 589}));

    // The plain shape has two dimensions and the enumerated ones three. The hint of 3 shows that
    // the enumeration wins, and the first listed shape is taken, not the second or the fallback's
    // 9.
    MultiArrayConstraint enumerated = constraint({1, 0});
    enumerated.shapeConstraint.type = platform::MultiArrayShapeConstraint::Type::enumerated;
    enumerated.shapeConstraint.enumeratedShapes = {{1, 1, 400}, {1, 1, 800}};
    EXPECT_EQ(OfflineEmbeddingExtractor::dimensionHint(enumerated), 3u);
    EXPECT_EQ(OfflineEmbeddingExtractor::sanitizedShape(enumerated, {1, 1, 9}), (ExtractorShape{1, 1, 400}));

    MultiArrayConstraint ranged;
    ranged.shapeConstraint.type = platform::MultiArrayShapeConstraint::Type::range;
    // The first range starts at 0 and the fallback there is 0 too, so the result is 1. The second
    // starts at 3 and has no upper bound; its lower bound is used in place of the fallback's 9.
    ranged.shapeConstraint.sizeRangeForDimension = {{0, 4}, {3, std::nullopt}};
    EXPECT_EQ(OfflineEmbeddingExtractor::dimensionHint(ranged), 2u);
    EXPECT_EQ(OfflineEmbeddingExtractor::sanitizedShape(ranged, {0, 9}), (ExtractorShape{1, 3}));
    // A constraint that says nothing takes the fallback, and the zero inside it still becomes 1,
    // so no size of zero reaches an allocation.
    EXPECT_EQ(OfflineEmbeddingExtractor::sanitizedShape(MultiArrayConstraint(), {0, 589}),
              (ExtractorShape{1, 589}));
}

TEST(OfflineEmbeddingExtractorTest, MaskSimilarityIsACosineThatIsZeroWhenUndefined) {
    const std::vector<float> mask{1, 1, 0, 0};
    EXPECT_FLOAT_EQ(OfflineEmbeddingExtractor::maskCosineSimilarity(mask, mask), 1.0f);
    // The dot product is 1 and the norms are √2 and 1, which gives 1 / √2, about 0.707.
    EXPECT_FLOAT_EQ(OfflineEmbeddingExtractor::maskCosineSimilarity(mask, std::vector<float>{1, 0, 0, 0}),
                    1.0f / std::sqrt(2.0f));
    // Masks of different lengths are not compared over their common part, which would give 1 here.
    // An all-zero mask has no direction, and the guard avoids dividing by its zero norm.
    EXPECT_EQ(OfflineEmbeddingExtractor::maskCosineSimilarity(mask, std::vector<float>{1, 1, 0}), 0.0f);
    EXPECT_EQ(OfflineEmbeddingExtractor::maskCosineSimilarity(mask, std::vector<float>(4, 0.0f)), 0.0f);
    EXPECT_EQ(OfflineEmbeddingExtractor::maskCosineSimilarity({}, {}), 0.0f);
}

TEST(OfflineEmbeddingExtractorTest, InputsAreZeroPaddedPastWhatTheyWereGiven) {
    ScriptedOfflineDiarizerModels models;
    const OfflineEmbeddingExtractor extractor = scriptedExtractor(models);
    const std::vector<float> samples(160000, 0.5f);
    // Only the first 1000 samples count as valid although the buffer holds 160000. Index 999 is
    // copied and index 1000 is already padding, even though the source has 0.5 there.
    const auto audio = extractor.prepareFbankInput(samples, 1000);
    EXPECT_EQ(audio->shape(), (ExtractorShape{1, 1, 160000}));
    EXPECT_EQ(audio->number(999), 0.5);
    EXPECT_EQ(audio->number(1000), 0.0);
    // 600 weights are more than the model takes, so the extra 11 are cut and the last slot, 588,
    // is still filled.
    const auto weights = extractor.prepareWeightsInput(std::vector<float>(600, 1.0f));
    EXPECT_EQ(weights->shape(), (ExtractorShape{1, 589}));
    EXPECT_EQ(weights->number(588), 1.0);
}

TEST(OfflineEmbeddingExtractorTest, ASpanIsEmbeddedAsTheStartOfOneWindow) {
    ScriptedOfflineDiarizerModels::Options options;
    // Declared before the models because the callback stored in them writes to it by reference.
    std::vector<float> lastFeatures;
    options.embedding = [&lastFeatures](const std::vector<float>& features, const std::vector<float>&) {
        lastFeatures = features;
        return std::vector<float>(256, 0.5f);
    };
    ScriptedOfflineDiarizerModels models(options);
    const OfflineEmbeddingExtractor extractor = scriptedExtractor(models);
    std::vector<float> samples(16000 * 40);
    // Sample i holds i + 1, so a value tells which position it came from. 640000 samples stay far
    // below 2^24, up to which floats hold whole numbers exactly, so equality checks are reliable.
    std::iota(samples.begin(), samples.end(), 1.0f);
    const ArrayAudioSampleSource audio(samples);

    EXPECT_EQ(extractor.embedSpan(audio, 1.0, 6.0), std::vector<float>(256, 0.5f));
    // 5 s of a 10 s window: 294.5 frames, rounded away from zero.
    ASSERT_EQ(models.embeddingWeights().size(), 1u);
    const auto half = models.embeddingWeights().back();
    EXPECT_EQ(std::count(half.begin(), half.end(), 1.0f), 295);
    EXPECT_EQ(half[294], 1.0f);
    // One second is 16000 samples, so the window starts at index 16000, which holds 16001. The
    // span's 5 s fill 80000 samples, and index 80000 is the first padded one.
    EXPECT_EQ(lastFeatures[0], 16001.0f);
    EXPECT_EQ(lastFeatures[80000], 0.0f);

    // 30 s: only the first window, every frame weighted.
    extractor.embedSpan(audio, 2.0, 32.0);
    EXPECT_EQ(models.embeddingWeights().back(), std::vector<float>(589, 1.0f));
    // The window starts at sample 32000, so its last value is 32000 + 159999 + 1. Nothing after
    // the first ten seconds of the span is read.
    EXPECT_EQ(lastFeatures[159999], 32000.0f + 160000.0f);

    EXPECT_EQ(extractorFailure([&] { extractor.embedSpan(audio, 2.0, 2.0); }),
              "Processing failed: embedSpan: empty span [2.0s, 2.0s)");
    // The span has a positive length but lies after the 40 s of audio, so nothing is left of it.
    // The message still shows the times that were asked for.
    EXPECT_EQ(extractorFailure([&] { extractor.embedSpan(audio, 50.0, 52.5); }),
              "Processing failed: embedSpan: empty span [50.0s, 52.5s)");
}

} // namespace
} // namespace sonqua
