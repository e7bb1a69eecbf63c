/*
 * Checks what the embedding extractor feeds its model and what it returns for each speaker mask. A
 * scripted model records the waveform and mask of each call, so the tests can compare them value
 * by value with the audio and masks passed in. Audio and mask go into the first of three rows,
 * with the other two left at zero. A mask that is too weak skips the model but still yields a
 * vector, which keeps results aligned with masks.
 */
#include "Sonqua/Diarizer/Chunked/EmbeddingExtractor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/DiarizerError.h"
#include "tests/Support/ScriptedChunkedDiarizerModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedChunkedDiarizerModels;
using Options = ScriptedChunkedDiarizerModels::Options;

// Each call builds a new extractor, but the recorded calls stay in the models object, so counts
// add up over several calls in one test.
std::vector<std::vector<float>> embeddingsOf(const ScriptedChunkedDiarizerModels& models,
                                             const std::vector<float>& audio,
                                             const std::vector<std::vector<float>>& masks, float threshold) {
    return EmbeddingExtractor(platform::Model::load(models.embeddingBundle()))
        .getEmbeddings(audio, masks, threshold);
}

std::vector<float> embeddingRamp(std::size_t count, float start) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Distinct values show the position each one was copied from, and whole numbers of this
        // size are exact in a float.
        values[i] = start + static_cast<float>(i);
    }
    return values;
}

TEST(EmbeddingExtractorTest, HalfAWindowIsRepeatedAndEachMaskRepeatsItsCoveredFrames) {
    // The embedding of a call is the first three mask values, so each mask's call shows which ran.
    ScriptedChunkedDiarizerModels models(
        Options{.embedding = [](std::size_t, const std::vector<float>& mask) {
            return std::vector<float>(mask.begin(), mask.begin() + 3);
        }});
    // This is half of the 160,000-sample window. Starting at 1 keeps every sample different from
    // the zero padding.
    const std::vector<float> audio = embeddingRamp(80000, 1);
    const std::vector<std::vector<float>> masks{embeddingRamp(589, 100), embeddingRamp(589, 1000)};
    const auto embeddings = embeddingsOf(models, audio, masks, 0);

    ASSERT_EQ(embeddings.size(), 2u);
    // The script supplies three values, and the rest of the 256 read as zero.
    EXPECT_EQ(std::vector<float>(embeddings[1].begin(), embeddings[1].begin() + 4),
              (std::vector<float>{1000, 1001, 1002, 0}));
    EXPECT_EQ(embeddings[1].size(), 256u);
    ASSERT_EQ(models.waveformInputs().size(), 2u);
    const std::vector<float> waveform = models.waveformInputs()[0];
    std::vector<float> row0 = audio;
    row0.insert(row0.end(), audio.begin(), audio.end());
    EXPECT_EQ(std::vector<float>(waveform.begin(), waveform.begin() + 160000), row0);
    EXPECT_EQ(std::vector<float>(waveform.begin() + 160000, waveform.end()),
              std::vector<float>(320000, 0.0f));
    for (std::size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        // (589 × 80,000 + 80,000) / 160,000 = 295 frames cover audio; they repeat up to 589.
        std::vector<float> row(masks[m].begin(), masks[m].begin() + 295);
        // The half window would cover 294.5 frames, rounded up to 295, so the repeat has room for
        // 589 − 295 = 294 more.
        row.insert(row.end(), masks[m].begin(), masks[m].begin() + 294);
        const std::vector<float> recorded = models.maskInputs()[m];
        EXPECT_EQ(std::vector<float>(recorded.begin(), recorded.begin() + 589), row);
        EXPECT_EQ(std::vector<float>(recorded.begin() + 589, recorded.end()),
                  std::vector<float>(2 * 589, 0.0f));
    }
}

TEST(EmbeddingExtractorTest, WithoutAudioEverythingTheModelSeesIsZero) {
    ScriptedChunkedDiarizerModels models;
    // The threshold is applied to the mask as given, whose sum of 589 passes 10, so the model does
    // run. Without audio no frame is covered, and the mask it receives is zero.
    const auto embeddings = embeddingsOf(models, {}, {std::vector<float>(589, 1.0f)}, 10);
    ASSERT_EQ(embeddings.size(), 1u);
    EXPECT_EQ(embeddings[0], std::vector<float>(256, 0.1f));
    EXPECT_EQ(models.waveformInputs().at(0), std::vector<float>(480000, 0.0f));
    EXPECT_EQ(models.maskInputs().at(0), std::vector<float>(3 * 589, 0.0f));
}

TEST(EmbeddingExtractorTest, MasksBelowTheThresholdSkipTheModel) {
    ScriptedChunkedDiarizerModels models;
    std::vector<float> weak(589, 0.0f);
    // The sum of the mask counts, not its number of active frames: 99 × 0.1 = 9.9.
    std::fill_n(weak.begin(), 99, 0.1f);
    const std::vector<float> silent(589, 0.0f);
    // 9.9 is below 10; 0 is not below 0.
    EXPECT_EQ(embeddingsOf(models, std::vector<float>(1000, 0.1f), {weak}, 10),
              (std::vector<std::vector<float>>{std::vector<float>(256, 0.0f)}));
    EXPECT_EQ(models.embeddingCalls(), 0u);
    EXPECT_EQ(embeddingsOf(models, std::vector<float>(1000, 0.1f), {silent}, 0),
              (std::vector<std::vector<float>>{std::vector<float>(256, 0.1f)}));
    EXPECT_EQ(models.embeddingCalls(), 1u);
    // No masks means an empty result and no model call, so the count below stays at 1.
    EXPECT_TRUE(embeddingsOf(models, {}, {}, 0).empty());
    EXPECT_EQ(models.embeddingCalls(), 1u);
}

TEST(EmbeddingExtractorTest, AMissingEmbeddingOutputGivesZeroVectors) {
    // The model answers under another output name. It still runs once for each mask, but the
    // absent output becomes zeros and not an error.
    ScriptedChunkedDiarizerModels models(Options{.embeddingOutput = "vector"});
    const std::vector<float> mask(589, 1.0f);
    EXPECT_EQ(embeddingsOf(models, std::vector<float>(160000, 0.1f), {mask, mask, mask}, 10),
              std::vector<std::vector<float>>(3, std::vector<float>(256, 0.0f)));
    EXPECT_EQ(models.embeddingCalls(), 3u);
}

TEST(EmbeddingExtractorTest, MasksOfDifferingLengthsAndShortOutputsAreRefused) {
    const std::vector<float> mask(589, 1.0f);
    // The first case differs in mask length, 589 against 600. The second returns 255 values, one
    // short of a full embedding. Messages are matched to cases by index, so both lists must keep
    // the same order.
    const std::vector<std::pair<Options, std::vector<std::vector<float>>>> cases{
        {Options{}, {mask, std::vector<float>(600, 1.0f)}},
        {Options{.embeddingShape = {1, 255}}, {mask}},
    };
    const std::vector<std::string> messages{
        "Processing failed: Speaker masks differ in length: 589 and 600 frames",
        "Processing failed: Embedding output holds 255 values, fewer than 256",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(messages[i]);
        ScriptedChunkedDiarizerModels models(cases[i].first);
        try {
            // The threshold of 0 keeps masks from being skipped as too weak, so the short output
            // is actually read.
            embeddingsOf(models, std::vector<float>(1000, 0.1f), cases[i].second, 0);
            ADD_FAILURE() << "no error";
        } catch (const DiarizerError& error) {
            EXPECT_EQ(error.errorCase(), DiarizerError::Case::processingFailed);
            EXPECT_EQ(std::string(error.what()), messages[i]);
        }
    }
}

} // namespace
} // namespace sonqua
