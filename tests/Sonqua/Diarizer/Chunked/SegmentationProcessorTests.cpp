/*
 * Checks the step that pads a chunk of audio to 160000 samples, runs a segmentation model on it
 * and turns the class scores of each frame into on/off values for three speakers. The tests script
 * the model's raw output, send audio through `segmentsOf`, and read back either the activity or,
 * through `segmentationFailure`, the text of the error. The scripted models stay alive through the
 * call, since they supply the bundle that is loaded and record the audio that reaches the model.
 */
#include "Sonqua/Diarizer/Chunked/SegmentationProcessor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/DiarizerError.h"
#include "tests/Support/ScriptedChunkedDiarizerModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedChunkedDiarizerModels;
using Options = ScriptedChunkedDiarizerModels::Options;

// The processingFailed message `run` throws, or "" when it succeeds.
template <class Run> std::string segmentationFailure(Run run) {
    try {
        // A non-fatal EXPECT_EQ in the handler lets an error of another case still return its text
        // for the caller to compare. An exception of another type passes through and fails the
        // test.
        run();
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerError::Case::processingFailed);
        return error.what();
    }
    return "";
}

SegmentationProcessor::Segments segmentsOf(const ScriptedChunkedDiarizerModels& models,
                                           const std::vector<float>& audio) {
    const auto model = platform::Model::load(models.segmentationBundle());
    return SegmentationProcessor().getSegments(audio, *model, 160000);
}

TEST(SegmentationProcessorTest, AShortChunkReachesTheModelPaddedWithSilence) {
    ScriptedChunkedDiarizerModels models;
    std::vector<float> audio(100000);
    for (std::size_t i = 0; i < audio.size(); ++i) {
        // Samples run from 0.25 to 0.31 and are never zero, so zeros in the recorded input can
        // only be padding, which starts at index 100000.
        audio[i] = 0.25f + static_cast<float>(i % 7) * 0.01f;
    }
    const auto segments = segmentsOf(models, audio);
    ASSERT_EQ(models.audioInputs().size(), 1u);
    std::vector<float> expected = audio;
    expected.resize(160000, 0.0f);
    EXPECT_EQ(models.audioInputs()[0], expected);
    EXPECT_EQ(segments.activity.frames, 589u);
    EXPECT_EQ(segments.activity.values, std::vector<float>(589 * 3, 0.0f));
    EXPECT_TRUE(segments.featureProvider.multiArray("segments"));
}

TEST(SegmentationProcessorTest, EachClassActivatesItsSpeakersAndTiesPickTheLowerClass) {
    // Frame f wins class f % 7; frame 7 ties classes 2 and 5, frame 8 ties every class.
    auto scores = ScriptedChunkedDiarizerModels::powersetScores([](std::size_t f) { return int(f % 7); });
    // The script made class 0 win frame 7 (7 % 7), so that score is cleared before classes 2 and 5
    // get an equal 3. Class 2 gives {0, 1, 0}; picking class 5 would give {1, 0, 1}.
    scores[7 * 7 + 0] = 0;
    scores[7 * 7 + 2] = 3;
    scores[7 * 7 + 5] = 3;
    // Overwrites all seven scores, including the win of class 1 that the script gave frame 8 (8 %
    // 7), so the tie falls to class 0: nobody speaks.
    std::fill_n(scores.begin() + 8 * 7, 7, 0.5f);
    const ScriptedChunkedDiarizerModels models(Options{.segmentation = [&](std::size_t) { return scores; }});
    const SegmentActivity activity = segmentsOf(models, std::vector<float>(160000, 0.1f)).activity;
    // Rows 0 to 6 are the powerset in class order: silence, the three single speakers, then the
    // pairs 0+1, 0+2 and 1+2. The last two rows are the ties.
    const std::vector<std::vector<float>> expected{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                                   {1, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}};
    for (std::size_t f = 0; f < expected.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(std::vector<float>(activity.values.begin() + f * 3, activity.values.begin() + f * 3 + 3),
                  expected[f]);
    }
}

TEST(SegmentationProcessorTest, OutputsThatCannotBeDecodedFailNamingTheProblem) {
    const auto f16 = platform::MultiArrayDataType::float16;
    const std::vector<std::pair<Options, std::string>> cases{
        {Options{.segmentsOutput = "logits"},
         "Processing failed: Missing segments output from segmentation model"},
        {Options{.segmentsShape = {589, 7}}, "Processing failed: Segmentation output must be a float32 array "
                                             "of rank 3 or more, not float32 of rank 2"},
        {Options{.segmentsType = f16}, "Processing failed: Segmentation output must be a float32 array of "
                                       "rank 3 or more, not float16 of rank 3"},
        {Options{.segmentsShape = {0, 589, 7}},
         "Processing failed: Segmentation output holds no batch or no frame"},
        {Options{.segmentsShape = {1, 0, 7}},
         "Processing failed: Segmentation output holds no batch or no frame"},
        {Options{.segmentation =
                     [](std::size_t) {
                         std::vector<float> scores(589 * 8, 0.0f);
                         // An eighth class is harmless until it wins a frame. The other frames are
                         // all zeros and tie to class 0, so frame 3 is the one the message must
                         // name.
                         scores[3 * 8 + 7] = 1.0f;
                         return scores;
                     },
                 .segmentsShape = {1, 589, 8}},
         "Processing failed: Segmentation class 7 of frame 3 is not a powerset class"},
    };
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(message);
        const ScriptedChunkedDiarizerModels models(options);
        EXPECT_EQ(segmentationFailure([&] { segmentsOf(models, std::vector<float>(1000, 0.1f)); }), message);
    }
}

TEST(SegmentationProcessorTest, ExtraClassesThatNeverWinAreIgnored) {
    std::vector<float> scores(589 * 9, 0.0f);
    for (std::size_t f = 0; f < 589; ++f) {
        // Class 4 is the pair 0+1. With nine scores per frame, the decoder must step by 9:
        // stepping by 7 would start frame 588 at index 4116, which is column 3 of a row, find the
        // 1 in its second place and report class 1, speaker 0 alone.
        scores[f * 9 + 4] = 1.0f;
    }
    const ScriptedChunkedDiarizerModels models(
        Options{.segmentation = [&](std::size_t) { return scores; }, .segmentsShape = {1, 589, 9}});
    const SegmentActivity activity = segmentsOf(models, {}).activity;
    EXPECT_EQ(activity.at(588, 0), 1.0f);
    EXPECT_EQ(activity.at(588, 1), 1.0f);
    EXPECT_EQ(activity.at(588, 2), 0.0f);
}

} // namespace
} // namespace sonqua
