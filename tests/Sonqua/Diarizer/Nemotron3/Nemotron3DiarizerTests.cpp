/*
 * Runs the diarizer over silent audio with a scripted model that reports chosen slots active at
 * chosen times, so the expected probabilities follow from the script and not from the sound. Whole
 * recordings go through processComplete, which starts from fresh state; streams go through
 * appendAudio, processBufferedAudio and finishStream, and need reset before more audio is
 * accepted. Both give rows of eight slot probabilities, one row per 10 ms mel frame. The static
 * segments function then turns such rows into timed runs.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Diarizer.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"
#include "tests/Support/ScriptedNemotron3Models.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedNemotron3Models;

// Builds a script from activities given as slot, start second and end second. Recording of inputs
// is turned off, which spares storing large arrays; calls() still counts.
ScriptedNemotron3Models::Options diarizerScript(std::vector<ScriptedNemotron3Models::Activity> activity) {
    ScriptedNemotron3Models::Options options;
    options.activity = std::move(activity);
    options.recordsCalls = false;
    return options;
}

// The script's options must describe the same geometry as the config passed here, since the models
// are loaded from the scripted folder under that config.
Nemotron3Diarizer makeDiarizer(const ScriptedNemotron3Models& scripted, const Nemotron3Config& config) {
    return Nemotron3Diarizer(
        config, Nemotron3Models::load(config, scripted.folder(), platform::ComputeUnits::cpuOnly));
}

// Probabilities are stored frame by frame with eight slots to a row, so frame 500 of slot 3 sits
// at index 500 * 8 + 3 = 4003.
float slotProbability(const std::vector<float>& probabilities, std::size_t frame, std::size_t slot) {
    return probabilities[frame * 8 + slot];
}

TEST(Nemotron3DiarizerTest, AMinuteIsDiarizedInThreeChunksFrameByFrame) {
    ScriptedNemotron3Models scripted(diarizerScript({{3, 5, 10}, {1, 20, 30}}));
    Nemotron3Diarizer diarizer = makeDiarizer(scripted, Nemotron3Config::offline());
    const std::vector<float> samples(960000, 0.0f);
    const auto result = diarizer.processComplete(samples);

    // 960000 / 160 + 1 = 6001 mel frames. Chunk cores of 340 * 8 = 2720 frames start at 0, 2720
    // and 5440, which makes three model calls.
    EXPECT_EQ(result.frameCount, 6001);
    ASSERT_EQ(result.probabilities.size(), 6001u * 8u);
    EXPECT_EQ(scripted.calls(), 3u);
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 3);
    EXPECT_EQ(diarizer.lastProfile().skippedChunks, 0);
    EXPECT_GT(diarizer.lastProfile().totalSeconds, 0.0);
    // Slot 3 speaks from 5 s to 10 s, so at 100 frames per second the active frames are 500 to
    // 999. The end is exclusive, and an off-by-one in joining chunks would shift one of these
    // edges.
    EXPECT_EQ(slotProbability(result.probabilities, 499, 3), 0.05f);
    EXPECT_EQ(slotProbability(result.probabilities, 500, 3), 0.9f);
    EXPECT_EQ(slotProbability(result.probabilities, 999, 3), 0.9f);
    EXPECT_EQ(slotProbability(result.probabilities, 1000, 3), 0.05f);
    // Across the first chunk boundary (2720) and into the second: slot 1 from 20 s to 30 s.
    EXPECT_EQ(slotProbability(result.probabilities, 2000, 1), 0.9f);
    EXPECT_EQ(slotProbability(result.probabilities, 2999, 1), 0.9f);
    EXPECT_EQ(slotProbability(result.probabilities, 3000, 1), 0.05f);

    const auto segments =
        Nemotron3Diarizer::segments(result.probabilities, result.frameCount, 8, 0.5f, 0.01f, 0.2f);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], (Nemotron3Segment{3, 5.0f, 10.0f}));
    EXPECT_EQ(segments[1], (Nemotron3Segment{1, 20.0f, 30.0f}));

    // Another call starts from an empty state again.
    const auto again = diarizer.processComplete(samples);
    EXPECT_EQ(again.probabilities, result.probabilities);
}

TEST(Nemotron3DiarizerTest, ASpeechMaskKeepsSilentChunksFromTheModel) {
    ScriptedNemotron3Models scripted(diarizerScript({{0, 1, 2}}));
    Nemotron3Diarizer diarizer = makeDiarizer(scripted, Nemotron3Config::offline());
    const std::vector<float> samples(960000, 0.0f);

    const auto silent = diarizer.processComplete(samples, std::vector<bool>(6001, false));
    EXPECT_EQ(silent.frameCount, 6001);
    // Skipped chunks are filled with exact zeros. The scripted model reports 0.05 for inactive
    // slots, so a zero also proves that the model did not produce the value.
    EXPECT_EQ(silent.probabilities, std::vector<float>(6001 * 8, 0.0f));
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 0);
    EXPECT_EQ(diarizer.lastProfile().skippedChunks, 3);
    EXPECT_EQ(scripted.calls(), 0u);

    // A mask that ends inside the second chunk's core: the third chunk is skipped.
    const auto shortMask = diarizer.processComplete(samples, std::vector<bool>(3000, true));
    EXPECT_EQ(shortMask.frameCount, 6001);
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 2);
    EXPECT_EQ(diarizer.lastProfile().skippedChunks, 1);
    EXPECT_EQ(slotProbability(shortMask.probabilities, 100, 0), 0.9f);
    // Zero, not 0.05: the frame lies in the skipped third chunk, yet the output keeps its full
    // length.
    EXPECT_EQ(slotProbability(shortMask.probabilities, 5500, 0), 0.0f);
}

TEST(Nemotron3DiarizerTest, EmptyAudioAndModelFailures) {
    ScriptedNemotron3Models scripted(diarizerScript({}));
    Nemotron3Diarizer diarizer = makeDiarizer(scripted, Nemotron3Config::offline());
    // No samples give no frames at all, not the single frame that the count formula would add.
    const auto empty = diarizer.processComplete({});
    EXPECT_TRUE(empty.probabilities.empty());
    EXPECT_EQ(empty.frameCount, 0);
    EXPECT_EQ(diarizer.lastProfile().chunkCount, 0);
    EXPECT_EQ(diarizer.lastProfile().skippedChunks, 0);

    diarizer.processComplete(std::vector<float>(16000, 0.0f));
    const auto profile = diarizer.lastProfile();
    EXPECT_EQ(profile.chunkCount, 1);
    // Two failures are needed because a prediction that fails with output backings is retried once
    // without them. A single failure would be absorbed by the retry and nothing would be thrown.
    scripted.failNext(2);
    EXPECT_THROW(diarizer.processComplete(std::vector<float>(16000, 0.0f)), std::runtime_error);
    // A run that throws leaves the profile of the last successful run in place.
    EXPECT_EQ(diarizer.lastProfile(), profile);
}

TEST(Nemotron3DiarizerTest, AStreamNeverReportsMoreFramesThanItsAudioHas) {
    // These options repeat the geometry of the fast preset, 9 core and 4 right context frames, so
    // that the scripted model matches the config loaded below.
    ScriptedNemotron3Models::Options options = diarizerScript({{2, 0.5, 1.5}});
    options.chunkLen = 9;
    options.chunkRightContext = 4;
    options.fifoLen = 40;
    options.modelFileName = "Nemotron3Diarizer_fast.mlmodelc";
    ScriptedNemotron3Models scripted(options);
    Nemotron3Diarizer diarizer = makeDiarizer(scripted, Nemotron3Config::fast());

    const std::vector<float> samples(50000, 0.0f);
    std::int64_t frames = 0;
    std::vector<float> probabilities;
    // Pieces of 4000 samples do not line up with the 72 mel frames of a chunk core, so some calls
    // return no result. The last piece has 2000 samples, hence the min.
    for (std::size_t at = 0; at < samples.size(); at += 4000) {
        diarizer.appendAudio(
            std::span(samples).subspan(at, std::min<std::size_t>(4000, samples.size() - at)));
        for (const Nemotron3ChunkResult& result : diarizer.processBufferedAudio()) {
            frames += result.frameCount;
            probabilities.insert(probabilities.end(), result.probabilities.begin(),
                                 result.probabilities.end());
        }
    }
    // Finishing flushes the frames that were still waiting for right context; without it the total
    // would stay below 314.
    for (const Nemotron3ChunkResult& result : diarizer.finishStream()) {
        frames += result.frameCount;
        probabilities.insert(probabilities.end(), result.probabilities.begin(), result.probabilities.end());
    }
    // (50000 + 112) / 160 + 1 mel frames.
    EXPECT_EQ(frames, 314);
    EXPECT_EQ(diarizer.streamedFrameCount(), 314);
    EXPECT_EQ(probabilities.size(), 314u * 8u);
    // Slot 2 speaks from 0.5 s to 1.5 s, frames 50 to 149. The joined stream must show these edges
    // at the same places as one pass would.
    EXPECT_EQ(slotProbability(probabilities, 49, 2), 0.05f);
    EXPECT_EQ(slotProbability(probabilities, 50, 2), 0.9f);
    EXPECT_EQ(slotProbability(probabilities, 149, 2), 0.9f);

    // A second finish has nothing left to give and is no error, whereas appending after the end is
    // refused until reset.
    EXPECT_TRUE(diarizer.finishStream().empty());
    try {
        diarizer.appendAudio(samples);
        FAIL() << "no error";
    } catch (const Nemotron3Error& error) {
        EXPECT_EQ(error.errorCase(), Nemotron3Error::Case::invalidState);
    }
    diarizer.reset();
    EXPECT_EQ(diarizer.streamedFrameCount(), 0);
    diarizer.appendAudio(samples);
}

TEST(Nemotron3DiarizerSegmentsTest, RunsAreStrictlyAboveTheThresholdAndLongEnough) {
    struct SegmentCase {
        const char* name;
        std::vector<std::pair<int, int>> slotZeroRuns;
        float value;
        std::vector<Nemotron3Segment> expected;
    };
    // The runs are half-open frame ranges. Frames 10 to 30 are written as {10, 31} and give 0.10 s
    // to 0.31 s, so a segment ends where its last frame ends. Twenty frames nominally last 0.2 s
    // but are expected to be dropped.
    const std::vector<SegmentCase> cases{
        {"exactly the threshold is inactive", {{0, 40}}, 0.5f, {}},
        {"twenty frames fall short of 0.2 s", {{10, 30}}, 0.9f, {}},
        {"twenty-one frames make a segment", {{10, 31}}, 0.9f, {{0, 0.1f, 0.31f}}},
        {"a run reaching the last frame ends at the frame count", {{70, 100}}, 0.9f, {{0, 0.7f, 1.0f}}},
    };
    for (const SegmentCase& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<float> probabilities(100 * 4, 0.0f);
        for (const auto& [start, end] : item.slotZeroRuns) {
            for (int t = start; t < end; ++t) {
                probabilities[static_cast<std::size_t>(t) * 4] = item.value;
            }
        }
        const auto found = Nemotron3Diarizer::segments(probabilities, 100, 4, 0.5f, 0.01f, 0.2f);
        ASSERT_EQ(found.size(), item.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].speakerIndex, item.expected[i].speakerIndex);
            // Frame times are float products such as 31 * 0.01f, so a few units of rounding are
            // allowed.
            EXPECT_FLOAT_EQ(found[i].startSeconds, item.expected[i].startSeconds);
            EXPECT_FLOAT_EQ(found[i].endSeconds, item.expected[i].endSeconds);
        }
    }

    // Equal starts keep slot order; earlier starts come first.
    std::vector<float> probabilities(100 * 4, 0.0f);
    // Slots 1 and 3 both start at frame 50 and slot 2 at frame 10, so the expected order is 2, 1,
    // 3.
    for (int t = 0; t < 100; ++t) {
        const auto frame = static_cast<std::size_t>(t);
        probabilities[frame * 4 + 3] = t >= 50 ? 1.0f : 0.0f;
        probabilities[frame * 4 + 1] = t >= 50 ? 1.0f : 0.0f;
        probabilities[frame * 4 + 2] = t >= 10 && t < 40 ? 1.0f : 0.0f;
    }
    const auto ordered = Nemotron3Diarizer::segments(probabilities, 100, 4, 0.5f, 0.01f, 0.2f);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].speakerIndex, 2);
    EXPECT_EQ(ordered[1].speakerIndex, 1);
    EXPECT_EQ(ordered[2].speakerIndex, 3);

    EXPECT_TRUE(Nemotron3Diarizer::segments({}, 0, 8, 0.5f, 0.01f, 0.2f).empty());
    // 101 frames of 4 slots need 404 values, but 400 are given; the size mismatch must throw, not
    // read past the end.
    EXPECT_THROW(Nemotron3Diarizer::segments(probabilities, 101, 4, 0.5f, 0.01f, 0.2f), Nemotron3Error);
}

} // namespace
} // namespace sonqua
