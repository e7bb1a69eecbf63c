/*
 * Drives a timeline with synthetic speech probabilities and checks the segments, records and
 * stored frames that come out. Predictions arrive in chunks of finalized frames, optionally
 * followed by tentative look-ahead frames. Each chunk yields an update with its new segments,
 * while the timeline keeps the open runs, the frame cursor and a record per speaking slot.
 * Expected spans are written as slot, start frame and exclusive end frame, counted from the start
 * of the timeline and not of the chunk.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/Sonqua/Diarizer/Timeline/TimelinePredictions.h"

namespace sonqua {
namespace {

using testing::segmentSpans;
using testing::timelinePredictions;
using Spans = std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>;

// Ordered comparisons with NaN are false, so a frame holding it passes neither threshold.
constexpr float timelineNaN = std::numeric_limits<float>::quiet_NaN();

// One slot, 0.08 s frames, onset 0.5 and offset 0.5 unless a case changes them.
DiarizerTimelineConfig oneSlotConfig(const std::function<void(DiarizerTimelineConfig&)>& change = {}) {
    DiarizerTimelineConfig config = DiarizerTimelineConfig::defaultConfig(1, 0.08f);
    // Calling an empty std::function throws std::bad_function_call, and the default argument is an
    // empty one.
    if (change) {
        change(config);
    }
    return config;
}

TEST(DiarizerTimelineConfigTest, DefaultsAndSecondsForms) {
    const auto sortformer = DiarizerTimelineConfig::sortformerDefault();
    EXPECT_EQ(sortformer.numSpeakers, 4);
    EXPECT_FLOAT_EQ(sortformer.frameDurationSeconds, 0.08f);
    EXPECT_EQ(sortformer, DiarizerTimelineConfig::defaultConfig(4, 0.08f));
    EXPECT_FALSE(sortformer.maxStoredFrames);
    EXPECT_TRUE(sortformer.storeSegments);
    EXPECT_EQ(DiarizerTimelineConfig::defaultConfig(), DiarizerTimelineConfig());

    // Seconds become the nearest whole frame. At 0.08 s the 0.2 s onset pad is 2.5 frames and
    // becomes 3, the 0.1 s offset pad is 1.25 and becomes 1, and 0.3 s is 3.75 and becomes 4.
    // Without a speaker count or frame duration the defaults of one slot and 0.08 s apply.
    auto config = DiarizerTimelineConfig::fromSeconds(std::nullopt, std::nullopt, 0.6f, 0.4f, 0.2f, 0.1f,
                                                      0.3f, 0.0f, DiarizerActivityType::logits, 50, false);
    EXPECT_EQ(config.numSpeakers, 1);
    EXPECT_EQ(config.onsetPadFrames, 3);
    EXPECT_EQ(config.offsetPadFrames, 1);
    EXPECT_EQ(config.minFramesOn, 4);
    // Reading a pad back gives the rounded value: 3 frames are 0.24 s, not the 0.2 s that went in.
    EXPECT_FLOAT_EQ(config.onsetPadSeconds(), 0.24f);
    config.setMinDurationOff(0.2f);
    EXPECT_EQ(config.minFramesOff, 3);
}

TEST(DiarizerTimelineConfigTest, ActivityEvaluation) {
    const auto logit = DiarizerActivityType(DiarizerActivityType::logits).evaluationFunction();
    // An even chance has odds of 1, whose logarithm is 0.
    EXPECT_FLOAT_EQ(logit(0.5f), 0);
    // The logit of 0.999999 in single precision.
    EXPECT_NEAR(logit(1.0f), 13.8f, 0.02f);
    // The input is held slightly away from 0 and 1, where the logit would be infinite; one such
    // frame would otherwise ruin the mean activity of its segment.
    EXPECT_NEAR(logit(0.0f), -13.8f, 0.02f);
    EXPECT_EQ(DiarizerActivityType(DiarizerActivityType::sigmoids).evaluationFunction()(0.7f), 0.7f);
}

// One chunk of finalized frames (and optional tentative ones) into a fresh one-slot timeline.
TEST(DiarizerTimelineTest, ExtractionOfOneChunk) {
    // The text in what is printed with a failed check, since the cases share one loop.
    struct Case {
        std::string what;
        DiarizerTimelineConfig config;
        std::vector<float> finalized;
        Spans finalizedSpans;
        Spans tentativeSpans;
    };
    // The limits are tested on both sides. With minFramesOff at 2, the gap from 20 to 22 is
    // bridged and the one from 20 to 23 is not. With minFramesOn at 5, the four frames from 10 to
    // 14 are too few. Padding isn't cut off at the start of the recording, so a run at frame 1
    // with a pad of 2 starts at -1.
    const std::vector<Case> cases = {
        {"a run closed well before the chunk's end",
         oneSlotConfig(),
         timelinePredictions(40, 1, {{0, 10, 20, 0.9f}}),
         {{0, 10, 20}},
         {}},
        {"a run to the chunk's end stays open, reported tentative",
         oneSlotConfig(),
         timelinePredictions(20, 1, {{0, 10, 20, 0.9f}}),
         {},
         {{0, 10, 20}}},
        {"the onset itself starts nothing; the offset itself keeps speech; NaN ends it",
         oneSlotConfig([](DiarizerTimelineConfig& c) {
             // Frame 5 equals the onset and so opens nothing. Frame 11 at 0.7 opens a run, and
             // frames 12 to 14 keep it going at exactly the offset. The NaN at 15 closes it, and
             // the 0.4 from 16 on is too low to open another, which leaves 11 to 15.
             c.onsetThreshold = 0.6f;
             c.offsetThreshold = 0.4f;
         }),
         timelinePredictions(40, 1,
                             {{0, 5, 6, 0.6f},
                              {0, 11, 12, 0.7f},
                              {0, 12, 15, 0.4f},
                              {0, 15, 16, timelineNaN},
                              {0, 16, 20, 0.4f},
                              {0, 25, 30, timelineNaN}}),
         {{0, 11, 15}},
         {}},
        {"a gap of minFramesOff merges",
         oneSlotConfig([](DiarizerTimelineConfig& c) { c.minFramesOff = 2; }),
         timelinePredictions(40, 1, {{0, 10, 20, 0.9f}, {0, 22, 30, 0.9f}}),
         {{0, 10, 30}},
         {}},
        {"a longer gap does not",
         oneSlotConfig([](DiarizerTimelineConfig& c) { c.minFramesOff = 2; }),
         timelinePredictions(40, 1, {{0, 10, 20, 0.9f}, {0, 23, 30, 0.9f}}),
         {{0, 10, 20}, {0, 23, 30}},
         {}},
        {"a run under minFramesOn is dropped",
         oneSlotConfig([](DiarizerTimelineConfig& c) { c.minFramesOn = 5; }),
         timelinePredictions(40, 1, {{0, 10, 14, 0.9f}}),
         {},
         {}},
        {"a dropped run after a pending segment brings it back unchanged",
         oneSlotConfig([](DiarizerTimelineConfig& c) {
             // The gap from 12 to 14 is within minFramesOff, so the second run is first taken as a
             // continuation of the segment from 5 to 12. It lasts only four frames and is dropped,
             // and the pending segment must then come out with its old end at 12, not 14 or 18.
             c.minFramesOn = 5;
             c.minFramesOff = 3;
         }),
         timelinePredictions(40, 1, {{0, 5, 12, 0.9f}, {0, 14, 18, 0.9f}}),
         {{0, 5, 12}},
         {}},
        {"pads widen the segment",
         oneSlotConfig([](DiarizerTimelineConfig& c) {
             // 10 - 2 gives the start 8 and 20 + 3 gives the end 23.
             c.onsetPadFrames = 2;
             c.offsetPadFrames = 3;
         }),
         timelinePredictions(40, 1, {{0, 10, 20, 0.9f}}),
         {{0, 8, 23}},
         {}},
        {"an onset pad reaches before frame 0",
         oneSlotConfig([](DiarizerTimelineConfig& c) { c.onsetPadFrames = 2; }),
         timelinePredictions(40, 1, {{0, 1, 5, 0.9f}}),
         {{0, -1, 5}},
         {}},
        {"nothing to find", oneSlotConfig(), timelinePredictions(40, 1, {}), {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh timeline per case, so that no open run or frame cursor leaks into the next one.
        DiarizerTimeline timeline(c.config);
        const auto update = timeline.addPredictions(c.finalized, {});
        EXPECT_EQ(segmentSpans(update.finalizedSegments), c.finalizedSpans) << c.what;
        EXPECT_EQ(segmentSpans(update.tentativeSegments), c.tentativeSpans) << c.what;
        for (const auto& segment : update.finalizedSegments) {
            EXPECT_TRUE(segment.isFinalized) << c.what;
        }
    }
}

TEST(DiarizerTimelineTest, ActivityIsTheMeanOverActiveFrames) {
    DiarizerTimeline sigmoid(oneSlotConfig([](DiarizerTimelineConfig& c) { c.minFramesOff = 2; }));
    const auto merged =
        sigmoid.addPredictions(timelinePredictions(40, 1, {{0, 10, 20, 0.9f}, {0, 22, 30, 0.6f}}), {});
    ASSERT_EQ(merged.finalizedSegments.size(), 1u);
    // The two silent frames of the bridged gap belong to the span but not to the mean: the divisor
    // is 18 active frames, not the length of 20.
    EXPECT_FLOAT_EQ(merged.finalizedSegments[0].activity, (10 * 0.9f + 8 * 0.6f) / 18);

    DiarizerTimeline logits(oneSlotConfig([](DiarizerTimelineConfig& c) {
        c.activityType = DiarizerActivityType::logits;
        // The probability 0.5 has to lie above the onset, so it is lowered from 0.5. Thresholds
        // are compared with the probability itself; its logit, 0, would not pass 0.4.
        c.onsetThreshold = 0.4f;
        c.offsetThreshold = 0.4f;
    }));
    const auto even = logits.addPredictions(timelinePredictions(40, 1, {{0, 10, 20, 0.5f}}), {});
    ASSERT_EQ(even.finalizedSegments.size(), 1u);
    // The mean is taken over logits here, so a steady 0.5 gives 0 and not 0.5.
    EXPECT_NEAR(even.finalizedSegments[0].activity, 0, 1e-6);
}

TEST(DiarizerTimelineTest, SortformerDefaultKeepsSlotsApart) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::sortformerDefault());
    const auto update =
        timeline.addPredictions(timelinePredictions(40, 4, {{2, 10, 20, 0.9f}, {0, 30, 35, 0.8f}}), {});
    // Segments come out slot by slot, not by time: slot 0 is first although slot 2 spoke 20 frames
    // earlier.
    EXPECT_EQ(segmentSpans(update.finalizedSegments), (Spans{{0, 30, 35}, {2, 10, 20}}));
    ASSERT_EQ(update.finalizedSegments.size(), 2u);
    EXPECT_FLOAT_EQ(update.finalizedSegments[1].activity, 0.9f);
    EXPECT_FLOAT_EQ(update.finalizedSegments[1].frameDurationSeconds(), 0.08f);
    const auto speakers = timeline.speakers();
    ASSERT_EQ(speakers.size(), 2u);
    EXPECT_EQ(speakers.at(2)->finalizedSegments(), std::vector{update.finalizedSegments[1]});
    EXPECT_EQ(update.chunkResult.finalizedFrameCount, 40);
    EXPECT_EQ(timeline.numFinalizedFrames(), 40);
    EXPECT_FLOAT_EQ(timeline.duration(), 3.2f);
}

TEST(DiarizerTimelineTest, TentativeFramesNeverChangeTheNextChunk) {
    // Slot 0 is still speaking at the end of this chunk, so its run must carry over into the next
    // one.
    const auto chunkA = timelinePredictions(20, 2, {{0, 12, 20, 0.9f}});
    // The look-ahead disagrees with what follows: it has slot 0 silent from frame 20 and slot 1
    // speaking from 20 to 30. The 0.2 is below the offset, so the tentative segment of slot 0 ends
    // at 20.
    const auto lookAhead = timelinePredictions(10, 2, {{0, 0, 3, 0.2f}, {1, 0, 10, 0.9f}});
    // The finalized values for those frames have slot 0 speaking on until 24 and slot 1 from 25 to
    // 28.
    const auto chunkB = timelinePredictions(20, 2, {{0, 0, 4, 0.9f}, {1, 5, 8, 0.9f}});

    DiarizerTimeline withLookAhead(DiarizerTimelineConfig::defaultConfig(2, 0.1f));
    const auto first = withLookAhead.addPredictions(chunkA, lookAhead);
    EXPECT_EQ(segmentSpans(first.tentativeSegments), (Spans{{0, 12, 20}, {1, 20, 30}}));
    EXPECT_EQ(withLookAhead.numTentativeFrames(), 10);
    // The frame is counted on the whole timeline: 25 is the sixth of the look-ahead frames that
    // start at 20.
    EXPECT_FLOAT_EQ(withLookAhead.tentativeProbability(1, 25), 0.9f);
    const auto second = withLookAhead.addPredictions(chunkB, {});

    DiarizerTimeline without(DiarizerTimelineConfig::defaultConfig(2, 0.1f));
    without.addPredictions(chunkA, {});
    const auto plain = without.addPredictions(chunkB, {});
    // The look-ahead has to run on a copy of the open-run state. If it changed the state itself,
    // slot 0 would have been closed at 20 and slot 1 would start at 20 instead of 25.
    EXPECT_EQ(segmentSpans(second.finalizedSegments), segmentSpans(plain.finalizedSegments));
    EXPECT_EQ(segmentSpans(second.finalizedSegments), (Spans{{0, 12, 24}, {1, 25, 28}}));
    // The record of slot 1 lost the tentative segment of the look-ahead.
    EXPECT_EQ(withLookAhead.speakers().at(1)->tentativeSegmentCount(), 0u);
    EXPECT_EQ(withLookAhead.speakers().at(1)->finalizedSegmentCount(), 1u);
}

TEST(DiarizerTimelineTest, StoredFramesAreTrimmedWithoutChangingTheCursor) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(2, 0.08f));
    DiarizerTimelineConfig limited = DiarizerTimelineConfig::defaultConfig(2, 0.08f);
    // The limit is in frames, while the stored vector holds one value per frame and slot: 100
    // frames of two slots are 200 values.
    limited.maxStoredFrames = 100;
    DiarizerTimeline trimmed(limited);
    for (int chunk = 0; chunk < 5; ++chunk) {
        auto values = timelinePredictions(50, 2, {{1, 10, 30, 0.9f}});
        // Values lie frame by frame with the slots side by side, so index 1 is slot 1 in the
        // chunk's first frame. Writing the chunk number there makes each chunk recognizable after
        // trimming.
        values[1] = static_cast<float>(chunk);
        timeline.addPredictions(values, {});
        trimmed.addPredictions(values, {});
    }
    EXPECT_EQ(trimmed.finalizedPredictions().size(), 200u);
    EXPECT_EQ(trimmed.numFinalizedFrames(), 250);
    // Of 250 frames the last 100 remain, so 150 is the oldest one held. It is the first frame of
    // chunk 3 and returns that mark. A trimmed frame, a frame past the end and an unknown slot
    // give NaN.
    EXPECT_TRUE(std::isnan(trimmed.probability(1, 149)));
    EXPECT_FLOAT_EQ(trimmed.probability(1, 150), 3);
    EXPECT_TRUE(std::isnan(trimmed.probability(1, 250)));
    EXPECT_TRUE(std::isnan(trimmed.probability(2, 150)));
    // Trimming affects the stored predictions alone; segments older than the kept frames stay in
    // the records.
    EXPECT_EQ(trimmed.speakers().at(1)->finalizedSegments(), timeline.speakers().at(1)->finalizedSegments());

    // Zero means that no frame is kept, unlike an unset limit. Segments are still found, because
    // they are extracted from the incoming chunk.
    limited.maxStoredFrames = 0;
    DiarizerTimeline none(limited);
    const auto update = none.addPredictions(timelinePredictions(50, 2, {{0, 10, 30, 0.9f}}), {});
    EXPECT_TRUE(none.finalizedPredictions().empty());
    EXPECT_EQ(segmentSpans(update.finalizedSegments), (Spans{{0, 10, 30}}));
}

TEST(DiarizerTimelineTest, MisalignedPredictionsChangeNothing) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(2, 0.08f));
    timeline.addPredictions(timelinePredictions(20, 2, {{0, 10, 20, 0.9f}}), {});
    const auto before = timeline.takeSnapshot();
    try {
        // Seven values can't be split into frames of two slots.
        timeline.addPredictions(std::vector<float>(7, 0.9f), {});
        FAIL();
    } catch (const DiarizerTimelineError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerTimelineError::misalignedFinalizedPredictions);
        EXPECT_EQ(error.count(), 7);
        EXPECT_EQ(error.numSpeakers(), 2);
        EXPECT_STREQ(error.what(),
                     "The number of finalized predictions (7) isn't a multiple of the speaker count (2).");
    }
    try {
        // A rebuild starts the timeline over, so the lengths have to be checked before anything is
        // cleared. The snapshot comparison below covers both failed calls.
        timeline.rebuild({}, std::vector<float>(3, 0.9f), false, true);
        FAIL();
    } catch (const DiarizerTimelineError& error) {
        EXPECT_EQ(error.description(),
                  "The number of tentative predictions (3) isn't a multiple of the speaker count (2).");
    }
    EXPECT_EQ(timeline.takeSnapshot(), before);
}

TEST(DiarizerTimelineTest, FinalizingTurnsTheLookAheadFinal) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(2, 0.08f));
    timeline.addPredictions(timelinePredictions(20, 2, {{0, 5, 10, 0.9f}}),
                            timelinePredictions(10, 2, {{1, 2, 6, 0.9f}}));
    // The ten look-ahead frames join the twenty finalized ones, which makes 30 frames and 60
    // values, and the tentative store is left empty.
    timeline.finalize();
    EXPECT_EQ(timeline.numFinalizedFrames(), 30);
    EXPECT_TRUE(timeline.tentativePredictions().empty());
    EXPECT_EQ(timeline.finalizedPredictions().size(), 60u);
    const auto last = timeline.speakers().at(1)->finalizedSegments();
    ASSERT_EQ(last.size(), 1u);
    // Frame 2 of the look-ahead comes after 20 finalized frames, hence 22.
    EXPECT_EQ(last[0].startFrame, 22);
    // The segment was made as a tentative one and is moved without being rebuilt, so its flag
    // stays false even in the finalized list.
    EXPECT_FALSE(last[0].isFinalized);
}

TEST(DiarizerTimelineTest, WithoutStoringSegmentsNoRecordIsMade) {
    DiarizerTimelineConfig config = DiarizerTimelineConfig::defaultConfig(2, 0.08f);
    config.storeSegments = false;
    DiarizerTimeline timeline(config);
    // The update still reports the segment; the setting just keeps it out of the timeline, which
    // then makes no speaker record.
    const auto update = timeline.addPredictions(timelinePredictions(40, 2, {{0, 5, 10, 0.9f}}), {});
    EXPECT_EQ(update.finalizedSegments.size(), 1u);
    EXPECT_TRUE(timeline.speakers().empty());
    EXPECT_FALSE(timeline.hasSegments());
}

TEST(DiarizerTimelineTest, WholeRecordingsAndResets) {
    const auto all = timelinePredictions(30, 2, {{0, 5, 10, 0.9f}, {1, 20, 30, 0.9f}});
    // The last argument marks the recording as complete, so the run of slot 1 that reaches the
    // last frame goes into the finalized list instead of staying open.
    DiarizerTimeline timeline(all, DiarizerTimelineConfig::defaultConfig(2, 0.08f), true);
    EXPECT_EQ(timeline.numFinalizedFrames(), 30);
    const auto speakers = timeline.speakers();
    EXPECT_EQ(segmentSpans(speakers.at(0)->finalizedSegments()), (Spans{{0, 5, 10}}));
    EXPECT_EQ(segmentSpans(speakers.at(1)->finalizedSegments()), (Spans{{1, 20, 30}}));
    EXPECT_EQ(speakers.at(1)->tentativeSegmentCount(), 0u);

    // The end of the recording closes the open run as a tentative segment of the update.
    const auto update = timeline.rebuild(all, {}, true, false);
    EXPECT_EQ(segmentSpans(update.finalizedSegments), (Spans{{0, 5, 10}}));
    EXPECT_EQ(segmentSpans(update.tentativeSegments), (Spans{{1, 20, 30}}));
    EXPECT_EQ(update.chunkResult.finalizedFrameCount, 30);

    // The map was fetched before the rebuild, but the rebuild kept the records, so the new name
    // reaches the timeline's own speaker.
    speakers.at(0)->rename("Ada");
    // A record that passes the predicate keeps its identity and loses its segments. Slot 1 has no
    // name and is dropped.
    timeline.resetKeepingSpeakersWhere(
        [](const DiarizerSpeaker& speaker) { return speaker.name().has_value(); });
    EXPECT_EQ(timeline.numFrames(), 0);
    ASSERT_EQ(timeline.speakers().size(), 1u);
    EXPECT_FALSE(timeline.hasSegments());
    // Without keeping speakers, even the named record goes.
    timeline.reset(false);
    EXPECT_TRUE(timeline.speakers().empty());
}

} // namespace
} // namespace sonqua
