/*
 * Feeds scripted models to the offline segmentation processor and compares its output, the windows
 * and batches the model received, and the log with values worked out by hand. Audio whose samples
 * equal their own positions goes through one helper that loads the scripted bundle and runs the
 * processor. Each test then reads either the returned SegmentationOutput or the recordings kept by
 * its models object, so that object has to stay alive after the run. Failures are compared by
 * message text.
 */
#include "Sonqua/Diarizer/Offline/OfflineSegmentationProcessor.h"

#include <numeric>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScriptedOfflineDiarizerModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedOfflineDiarizerModels;

// Chunk offsets 2.0 s apart for a step of 32000 samples mean 16 kHz audio, so a window lasts 10 s.
// Neighbouring windows share 128000 samples, four fifths of their length.
constexpr std::size_t offlineWindow = 160000;
constexpr std::size_t offlineStep = 32000;

// Each sample holds its own index, which tells the scripted model where its offlineWindow starts.
ArrayAudioSampleSource numberedAudio(std::size_t count) {
    // A float holds whole numbers exactly up to 2^24 = 16777216. The longest audio used here has
    // 200 * 32000 = 6400000 samples, so every index stays distinct; beyond that limit neighbouring
    // samples would share a value and checks by index would prove nothing.
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), 0.0f);
    return ArrayAudioSampleSource(std::move(samples));
}

SegmentationOutput segment(const ScriptedOfflineDiarizerModels& models, const AudioSampleSource& audio,
                           const SegmentationChunkHandler& handler = {}) {
    const auto model = platform::Model::load(models.bundle("Segmentation"));
    return OfflineSegmentationProcessor().process(audio, *model, OfflineDiarizerConfig(), handler);
}

// Returns the text of the exception so that a test can compare the whole message. A call that does
// not throw yields "no error", which then shows up as a plain mismatch.
template <class Work> std::string segmentationFailure(Work work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(OfflineSegmentationProcessorTest, WindowsStepOverTheAudioAndPadTheEndWithZeros) {
    ScriptedOfflineDiarizerModels models;
    // A window starts at every step that lies before the end of the audio. For 160000 samples the
    // starts are 0, 32000, 64000, 96000 and 128000, hence five chunks although the first one
    // already covers everything.
    const SegmentationOutput exact = segment(models, numberedAudio(offlineWindow));
    EXPECT_EQ(exact.chunkOffsets, (std::vector<double>{0.0, 2.0, 4.0, 6.0, 8.0}));
    EXPECT_EQ(exact.numChunks, 5);
    EXPECT_EQ(exact.numFrames, 589);
    EXPECT_EQ(exact.numSpeakers, 3);
    EXPECT_DOUBLE_EQ(exact.frameDuration, 10.0 / 589);

    // The overlap kept from the previous offlineWindow and the samples read afresh must agree with a full
    // read of every offlineWindow.
    const auto windows = models.segmentationWindows();
    ASSERT_EQ(windows.size(), 5u);
    for (std::size_t w = 0; w < windows.size(); ++w) {
        for (std::size_t i = 0; i < offlineWindow; ++i) {
            // Window w starts at w * 32000. In window 4 the positions below 32000 hold samples
            // 128000 to 159999, and the other 128000 positions must be zero rather than leftovers
            // of window 3.
            const std::size_t sample = w * offlineStep + i;
            ASSERT_EQ(windows[w][i], sample < offlineWindow ? static_cast<float>(sample) : 0.0f)
                << w << " " << i;
        }
    }

    // A second models object keeps these recordings apart from the five windows above. With 1000
    // samples the next start, 32000, is past the end, so one window remains.
    ScriptedOfflineDiarizerModels shortModels;
    const SegmentationOutput shorter = segment(shortModels, numberedAudio(1000));
    EXPECT_EQ(shorter.numChunks, 1);
    const auto padded = shortModels.segmentationWindows();
    ASSERT_EQ(padded.size(), 1u);
    EXPECT_EQ(padded[0][999], 999.0f);
    EXPECT_EQ(padded[0][1000], 0.0f);
    // Audio without samples is an error and does not give an output with zero chunks.
    EXPECT_EQ(segmentationFailure([&] { segment(shortModels, ArrayAudioSampleSource({})); }),
              "No speech detected in audio");
}

TEST(OfflineSegmentationProcessorTest, BatchesHoldThirtyTwoWindowsAndTheLastItsOwnCount) {
    ScriptedOfflineDiarizerModels models;
    const SegmentationOutput output = segment(models, numberedAudio(200 * offlineStep));
    EXPECT_EQ(output.numChunks, 200);
    // 200 windows fill six batches of 32, which is 192, and leave 8. The last batch is sent with
    // its real size and is not padded to 32.
    EXPECT_EQ(models.segmentationBatchSizes(), (std::vector<std::size_t>{32, 32, 32, 32, 32, 32, 8}));
    EXPECT_DOUBLE_EQ(output.chunkOffsets.back(), 199 * 2.0);
}

TEST(OfflineSegmentationProcessorTest, EachFrameDecodesItsWinningClassToLocalSpeakers) {
    // Frame f wins class f % 7; in window 0 frame 588 ties classes 2 and 5, and the lower one wins.
    ScriptedOfflineDiarizerModels models({.segmentation = [](std::int64_t start) {
        auto scores = ScriptedOfflineDiarizerModels::powersetScores([](std::size_t f) { return int(f % 7); });
        // Frame 588 would win class 0, since 588 = 84 * 7. That score has to be cleared first, or
        // class 0 would join the tie and win it as the lowest index.
        if (start == 0) {
            scores[588 * 7 + 0] = 0.0f;
            scores[588 * 7 + 2] = 1.0f;
            scores[588 * 7 + 5] = 1.0f;
        }
        return scores;
    }});
    const SegmentationOutput output = segment(models, numberedAudio(1000));
    const auto& weights = output.speakerWeights.at(0);
    // The row number is the class: 0 is silence, 1 to 3 are single speakers, 4 to 6 are pairs.
    // Changing this order would assign frames to the wrong local speakers.
    const std::vector<std::vector<float>> expected{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                   {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    for (std::size_t c = 0; c < 7; ++c) {
        EXPECT_EQ(weights[c], expected[c]) << c;
    }
    EXPECT_EQ(weights[588], expected[2]);
    // Log-softmax: e / (e + 6) for the winner of a one-hot frame.
    EXPECT_NEAR(std::exp(output.logProbs[0][1][1]), std::exp(1.0) / (std::exp(1.0) + 6), 1e-6);
}

TEST(OfflineSegmentationProcessorTest, AllEightClassesAndAnUnexpectedRank) {
    ScriptedOfflineDiarizerModels eight({.segmentation =
                                             [](std::int64_t) {
                                                 // Scores lie frame after frame with 8 classes each,
                                                 // so index 7 is class 7 of frame 0. That extra class
                                                 // stands for all three speakers at once.
                                                 std::vector<float> scores(589 * 8, 0.0f);
                                                 scores[7] = 1.0f;
                                                 return scores;
                                             },
                                         .segmentsShape = {1, 589, 8}});
    const SegmentationOutput output = segment(eight, numberedAudio(1000));
    EXPECT_EQ(output.speakerWeights[0][0], (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(output.logProbs[0][0].size(), 8u);

    // Only the shape is changed here. Four dimensions are refused, and the message lists them in
    // full.
    ScriptedOfflineDiarizerModels rankFour({.segmentsShape = {1, 2, 3, 4}});
    EXPECT_EQ(segmentationFailure([&] { segment(rankFour, numberedAudio(1000)); }),
              "Processing failed: Unexpected segmentation output shape [1, 2, 3, 4]");
    // A class dimension of 1 is accepted, and the log probabilities take their width from the
    // model's shape instead of a fixed 7.
    ScriptedOfflineDiarizerModels tooSmall({.segmentsShape = {1, 589, 1}});
    EXPECT_EQ(segment(tooSmall, numberedAudio(1000)).logProbs[0][0].size(), 1u);
}

TEST(OfflineSegmentationProcessorTest, AHandlerThatStopsIsCalledNoMoreAndEveryWindowIsReturned) {
    ScriptedOfflineDiarizerModels models;
    std::vector<std::int64_t> seen;
    const SegmentationOutput output =
        segment(models, numberedAudio(10 * offlineStep), [&](const SegmentationChunk& chunk) {
            seen.push_back(chunk.chunkIndex);
            // The chunk that returns stop is itself delivered, so indexes 0 to 3 are seen.
            // Stopping silences the handler but does not shorten the result: all 10 chunks are
            // still returned.
            return chunk.chunkIndex == 3 ? SegmentationChunkContinuation::stop
                                         : SegmentationChunkContinuation::proceed;
        });
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(output.numChunks, 10);
}

TEST(OfflineSegmentationProcessorTest, TheRunEndsWithItsStatistics) {
    // 100 frames of local speaker 0, then silence; each winner holds e / (e + 6) of a one-hot frame.
    ScriptedOfflineDiarizerModels models({.segmentation = [](std::int64_t) {
        return ScriptedOfflineDiarizerModels::powersetScores([](std::size_t f) { return f < 100 ? 1 : 0; });
    }});
    tamsel::testing::RecognizerLog log("OfflineSegmentation");
    segment(models, numberedAudio(1000));
    // A one-hot frame has one score of 1 and six of 0, so softmax gives the winner e / (e + 6) ≈
    // 0.312 and each loser 1 / (e + 6) ≈ 0.115.
    const double winner = std::exp(1.0) / (std::exp(1.0) + 6);
    const double loser = 1 / (std::exp(1.0) + 6);
    // The speech ratio is 100 / 589 ≈ 0.170. The empty class wins 489 frames and loses 100, so its
    // average probability is (489 * 0.312 + 100 * 0.115) / 589 ≈ 0.278.
    const std::vector<std::string> expected{
        "Offline segmentation: chunkSize=160000, stepSize=32000, totalSamples=1000",
        "Chunk 0 speaker frame counts: [100, 0, 0]",
        fmt::format("Segmentation histogram: speechFrames=100 totalFrames=589 speechRatio=0.170 "
                    "avgNonSpeechProb={:.3f}",
                    (489 * winner + 100 * loser) / 589),
        // Even a silent frame leaves 1 − e / (e + 6) ≥ 0.5 to speech, so every frame passes the onset.
        "Segmentation mask speech frames = 589 / 589 (ratio=1.000, speechSeconds≈10.0s)",
        "Winning speaker probability stats: count=100, avg=0.312, min=0.312, max=0.312",
        "Winning probability distribution ≥0.500:0, ≥0.700:0, ≥0.800:0, ≥0.900:0, ≥0.950:0, ≥0.980:0, "
        "≥0.990:0, ≥0.995:0, ≥0.999:0",
        fmt::format("Empty-class probability on speech frames: avg={:.3f}", loser),
    };
    auto messages = log.messages();
    // The extra message is the closing line of timings. Its durations differ from run to run, so
    // only its beginning is checked before it is removed and the rest compared exactly. A fatal
    // assertion guards the back() and pop_back() below against an empty list.
    ASSERT_EQ(messages.size(), expected.size() + 1);
    EXPECT_TRUE(messages.back().starts_with("Segmentation timings: windows=1 prepareTotal="))
        << messages.back();
    messages.pop_back();
    EXPECT_EQ(messages, expected);
}

} // namespace
} // namespace sonqua
