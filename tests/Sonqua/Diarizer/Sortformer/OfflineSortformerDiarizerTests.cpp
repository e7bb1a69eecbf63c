#include "Sonqua/Diarizer/Sortformer/OfflineSortformerDiarizer.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Diarizer/Sortformer/SortformerSpeakerStitcher.h"
#include "tests/Support/ScriptedSortformerModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedOfflineSortformerModels;

// Samples whose centred analysis gives exactly `frames` mel frames.
std::vector<float> offlineAudio(std::int64_t frames) {
    std::vector<float> audio(static_cast<std::size_t>((frames - 1) * 160));
    for (std::size_t i = 0; i < audio.size(); ++i) {
        audio[i] = 0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 500 * double(i) / 16000));
    }
    return audio;
}

std::unique_ptr<OfflineSortformerDiarizer> offlineDiarizer(const ScriptedOfflineSortformerModels& scripted,
                                                           int overlap = 100) {
    auto diarizer = std::make_unique<OfflineSortformerDiarizer>(
        OfflineSortformerConfig(ModelNames::Sortformer::ModelPrecision::fp16, overlap));
    diarizer->initialize(scripted.bundle(), platform::ComputeUnits::cpuOnly);
    return diarizer;
}

std::vector<std::string> offlineLog(const platform::LogCapture& capture) {
    std::vector<std::string> lines;
    for (const auto& entry : capture.entries()) {
        if (entry.category == "OfflineSortformerDiarizer") {
            lines.push_back(entry.message);
        }
    }
    return lines;
}

TEST(OfflineSortformerDiarizerTest, ARecordingShorterThanAWindowIsOneZeroPaddedWindow) {
    platform::LogCapture capture;
    ScriptedOfflineSortformerModels scripted({.activity = {{3, 2, 4}}});
    const auto diarizer = offlineDiarizer(scripted);
    EXPECT_TRUE(diarizer->isAvailable());
    const auto timeline = diarizer->processComplete(offlineAudio(1001));
    EXPECT_EQ(scripted.melLengths(), std::vector<std::int32_t>{1001});
    const std::vector<float> mel = scripted.lastMel();
    ASSERT_EQ(mel.size(), 128u * 3072u);
    // Band-major: every band's frames past the audio are zero.
    EXPECT_NE(mel[5 * 3072 + 500], 0.0f);
    EXPECT_EQ(mel[5 * 3072 + 1001], 0.0f);
    EXPECT_EQ(mel[127 * 3072 + 3071], 0.0f);
    EXPECT_EQ(timeline->numFinalizedFrames(), 126);
    const auto segments = timeline->speakers().at(3)->finalizedSegments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].startFrame, 25);
    EXPECT_EQ(segments[0].endFrame, 50);
    EXPECT_EQ(offlineLog(capture).back(), "Offline diarization: 1 window(s), 126 frames");
}

TEST(OfflineSortformerDiarizerTest, ExactlyOneWindowOfFeaturesTakesASecondWindowWhoseOverlapIsAveraged) {
    // The model's second window is 6 frames later than where the diarizer puts it, so the overlap
    // sees slot 0's speech (24 s to 30 s, frames 300 to 375) 6 frames early.
    ScriptedOfflineSortformerModels scripted({.activity = {{0, 24, 30}}, .hopOutputFrames = 290});
    const auto diarizer = offlineDiarizer(scripted);
    const auto timeline = diarizer->processComplete(offlineAudio(3072));
    EXPECT_EQ(scripted.melLengths(), (std::vector<std::int32_t>{3072, 800}));
    EXPECT_EQ(timeline->numFinalizedFrames(), 384);
    EXPECT_FLOAT_EQ(timeline->probability(0, 283), 0.05f);
    EXPECT_FLOAT_EQ(timeline->probability(0, 296), (0.05f + 0.9f) * 0.5f);
    EXPECT_FLOAT_EQ(timeline->probability(0, 320), 0.9f);
    EXPECT_FLOAT_EQ(timeline->probability(0, 372), (0.9f + 0.05f) * 0.5f);
    EXPECT_FLOAT_EQ(timeline->probability(1, 320), 0.05f);
}

TEST(OfflineSortformerDiarizerTest, SwappedWindowSlotsAreMappedBackOnlyWithAnOverlap) {
    // Slot 0 speaks from 20 s to the end; the model's second window reports it in slot 2.
    const ScriptedOfflineSortformerModels::Options options{
        .activity = {{0, 20, 60}}, .windowPermutations = {{0, 1, 2, 3}, {2, 1, 0, 3}}};
    ScriptedOfflineSortformerModels overlapping(options);
    const auto stitched = offlineDiarizer(overlapping)->processComplete(offlineAudio(4000));
    EXPECT_EQ(overlapping.melLengths(), (std::vector<std::int32_t>{3072, 1728}));
    EXPECT_FLOAT_EQ(stitched->probability(0, 450), 0.9f);
    EXPECT_FLOAT_EQ(stitched->probability(2, 450), 0.05f);

    // Without an overlap the windows abut and the slots are taken as the model gives them.
    ScriptedOfflineSortformerModels::Options abutting = options;
    abutting.hopOutputFrames = 384;
    ScriptedOfflineSortformerModels concatenated(abutting);
    const auto timeline = offlineDiarizer(concatenated, 0)->processComplete(offlineAudio(4000));
    EXPECT_EQ(concatenated.melLengths(), (std::vector<std::int32_t>{3072, 928}));
    EXPECT_EQ(timeline->numFinalizedFrames(), 500);
    EXPECT_FLOAT_EQ(timeline->probability(0, 383), 0.9f);
    EXPECT_FLOAT_EQ(timeline->probability(0, 450), 0.05f);
    EXPECT_FLOAT_EQ(timeline->probability(2, 450), 0.9f);
}

TEST(OfflineSortformerDiarizerTest, AnOverlapOfAWholeWindowIsClampedToOneFrameLess) {
    platform::LogCapture capture;
    // The model's windows advance two frames each, so window w sees frame q as q + w: slot 0's speech
    // (from frame 100) reaches frame 97 only in the fourth window, frame 98 in the third and fourth.
    ScriptedOfflineSortformerModels scripted({.activity = {{0, 8, 100}}, .hopOutputFrames = 2});
    // Windows start every 8 mel frames until one reaches the end.
    const auto timeline = offlineDiarizer(scripted, 384)->processComplete(offlineAudio(3088));
    EXPECT_EQ(scripted.melLengths(), (std::vector<std::int32_t>{3072, 3072, 3072, 3064}));
    EXPECT_EQ(offlineLog(capture).back(), "Offline diarization: 4 window(s), 386 frames");
    // Each later window is averaged half and half into what is there, not into a running mean.
    EXPECT_FLOAT_EQ(timeline->probability(0, 97), (0.05f + 0.9f) * 0.5f);
    EXPECT_FLOAT_EQ(timeline->probability(0, 98), ((0.05f + 0.9f) * 0.5f + 0.9f) * 0.5f);
}

TEST(OfflineSortformerDiarizerTest, ModelsEmptyAudioAndShortOutputs) {
    ScriptedOfflineSortformerModels scripted({.outputFrames = 10});
    OfflineSortformerDiarizer withoutModels;
    EXPECT_FALSE(withoutModels.isAvailable());
    try {
        withoutModels.processComplete(offlineAudio(100));
        ADD_FAILURE() << "no error";
    } catch (const SortformerError& error) {
        EXPECT_EQ(error.errorCase(), SortformerError::notInitialized);
    }
    const auto diarizer = offlineDiarizer(scripted);
    const auto empty = diarizer->processComplete(std::vector<float>());
    EXPECT_EQ(empty->numFrames(), 0);
    EXPECT_TRUE(scripted.melLengths().empty());
    // Ten output frames cannot cover a window of 126 valid ones: never read past them.
    try {
        diarizer->processComplete(offlineAudio(1001));
        ADD_FAILURE() << "no error";
    } catch (const SortformerError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Inference failed: speaker_preds holds 40 values, expected at least 504");
    }
}

TEST(SortformerSpeakerStitcherTest, EveryPermutationIsTriedAndTheFirstBestKept) {
    // Global frame f is slot f alone, so the scores are the window's rows: permutations (0,2,1) and
    // (2,0,1), second and sixth in the order tried, both score 3.
    const std::vector<float> global{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<float> window{1, 0, 1, 1, 0, 1, 0, 1, 0};
    EXPECT_EQ(SortformerSpeakerStitcher::alignment(global, window, 3, 3), (std::vector<int>{0, 2, 1}));
    // A unique best: window slot w is global slot 2 − w.
    const std::vector<float> reversed{0, 0, 1, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(SortformerSpeakerStitcher::alignment(global, reversed, 3, 3), (std::vector<int>{2, 1, 0}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> nans(9, nan);
    EXPECT_EQ(SortformerSpeakerStitcher::alignment(nans, nans, 3, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SortformerSpeakerStitcher::alignment(global, reversed, 0, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SortformerSpeakerStitcher::alignment(global, reversed, 4, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(SortformerSpeakerStitcher::alignment(global, reversed, 3, 0).empty());
}

} // namespace
} // namespace sonqua
