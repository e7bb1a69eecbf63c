/*
 * Exercises the ways a timeline's state is saved, restored and handed over between speaker
 * records. The fixture feeds a first chunk that leaves slot 0 in the middle of a run, so each case
 * can see from the next chunk whether that open run survived. Start frame 15 in the next finalized
 * segment means the run was carried over; start frame 20, the chunk border, means it was
 * forgotten.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"

#include <gtest/gtest.h>

#include "tests/Sonqua/Diarizer/Timeline/TimelinePredictions.h"

namespace sonqua {
namespace {

using testing::segmentSpans;
using testing::timelinePredictions;
using SnapshotSpans = std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>;

// Four slots; slot 0 speaks from frame 15 into the next chunk, slot 1 in frames 2–6.
class DiarizerTimelineSnapshotTest : public ::testing::Test {
protected:
    // Frames in the predictions count from the start of their chunk and range ends are exclusive,
    // so slot 0 is still speaking when the 20 finalized frames run out.
    DiarizerTimelineSnapshotTest() : timeline_(DiarizerTimelineConfig::defaultConfig(4, 0.1f)) {
        timeline_.addPredictions(timelinePredictions(20, 4, {{0, 15, 20, 0.9f}, {1, 2, 7, 0.8f}}), {});
    }

    // On the timeline this chunk covers frames 20 to 40: slot 0 goes on until 25, and slot 2 is
    // heard for the first time, from 28 to 32.
    DiarizerTimelineUpdate nextChunk() {
        return timeline_.addPredictions(timelinePredictions(20, 4, {{0, 0, 5, 0.9f}, {2, 8, 12, 0.7f}}), {});
    }

    DiarizerTimeline timeline_;
};

TEST_F(DiarizerTimelineSnapshotTest, RollbackRestoresEverything) {
    const auto snapshot = timeline_.takeSnapshot();
    // The result of the first pass is kept so that replaying the same chunk after the rollback can
    // be compared with it.
    const auto expected = nextChunk();
    timeline_.upsertSpeaker("Ada", 1);
    nextChunk();
    ASSERT_TRUE(timeline_.speakers().contains(2));

    timeline_.rollback(snapshot, false);
    EXPECT_EQ(timeline_.takeSnapshot(), snapshot);
    EXPECT_FALSE(timeline_.speakers().contains(2));
    EXPECT_EQ(timeline_.speakers().at(1)->name(), std::nullopt);
    // Equal spans here need the open run of slot 0 back as well, not just the stored segments and
    // predictions.
    EXPECT_EQ(segmentSpans(nextChunk().finalizedSegments), segmentSpans(expected.finalizedSegments));
}

TEST_F(DiarizerTimelineSnapshotTest, RollbackKeepingSpeakersKeepsLaterNamesAndRecords) {
    const auto snapshot = timeline_.takeSnapshot();
    nextChunk();
    timeline_.upsertSpeaker("Ada", 1);
    // Slot 1 keeps the name it got after the snapshot and slot 2 keeps its record, though both
    // changes are newer. Segments and the frame cursor still go back.
    timeline_.rollback(snapshot, true);
    const auto speakers = timeline_.speakers();
    EXPECT_EQ(speakers.at(1)->name(), "Ada");
    EXPECT_EQ(speakers.at(0)->takeSnapshot(), snapshot.speakers.at(0));
    EXPECT_TRUE(speakers.contains(2));
    EXPECT_EQ(timeline_.numFinalizedFrames(), 20);
}

TEST_F(DiarizerTimelineSnapshotTest, NamingTakesTheLowestFreeSlot) {
    // Slots 0 and 1 hold records after the first chunk (slot 0 through its open run's tentative end).
    timeline_.addPredictions({}, timelinePredictions(1, 4, {{0, 0, 1, 0.9f}}));
    ASSERT_EQ(timeline_.speakers().size(), 2u);
    const auto before = timeline_.speakers().at(1);
    EXPECT_EQ(timeline_.upsertSpeaker("Ada", std::nullopt)->index(), 2);
    EXPECT_EQ(timeline_.upsertSpeaker("Bo", std::nullopt)->index(), 3);
    // With 0 and 1 taken and 2 and 3 just filled, no slot is free, and the result is null. A slot
    // outside 0 to 3 gives null too.
    EXPECT_EQ(timeline_.upsertSpeaker("Cy", std::nullopt), nullptr);
    EXPECT_EQ(timeline_.upsertSpeaker("Cy", 4), nullptr);
    EXPECT_EQ(timeline_.upsertSpeaker("Cy", -1), nullptr);
    const auto renamed = timeline_.upsertSpeaker("Cy", 1);
    // Naming an occupied slot changes its record in place, so pointers taken earlier stay current.
    EXPECT_EQ(renamed, before);
    EXPECT_EQ(renamed->name(), "Cy");
    EXPECT_EQ(timeline_.speakers().size(), 4u);
}

TEST_F(DiarizerTimelineSnapshotTest, AGivenRecordTakesOverTheRunInProgress) {
    timeline_.addPredictions({}, timelinePredictions(2, 4, {{0, 0, 2, 0.9f}}));
    const auto old = timeline_.speakers().at(0);
    ASSERT_EQ(old->tentativeSegmentCount(), 1u);
    // The record comes with slot 7, which this timeline doesn't have; joining at slot 0 renumbers
    // it.
    auto given = std::make_shared<DiarizerSpeaker>(7, "Ada");

    EXPECT_EQ(timeline_.upsertSpeaker(given, 0, true), given);
    EXPECT_EQ(given->index(), 0);
    // The tentative segment moves along: it starts at 15 in the finalized frames and reaches 22
    // through the two look-ahead frames.
    EXPECT_EQ(segmentSpans(given->tentativeSegments()), (SnapshotSpans{{0, 15, 22}}));
    EXPECT_EQ(old->segmentCount(), 0u);
    // The run goes on into the given record.
    const auto update = nextChunk();
    EXPECT_EQ(segmentSpans(update.finalizedSegments).front(),
              (std::tuple<std::int64_t, std::int64_t, std::int64_t>{0, 15, 25}));
    EXPECT_EQ(given->finalizedSegmentCount(), 1u);
}

TEST_F(DiarizerTimelineSnapshotTest, WithoutTransferTheSlotStartsFromSilence) {
    auto given = std::make_shared<DiarizerSpeaker>(0);
    // Without the transfer the five frames from 15 to 20 are lost to the new record, and its first
    // segment starts at the chunk border.
    timeline_.upsertSpeaker(given, 0, false);
    const auto update = nextChunk();
    EXPECT_EQ(segmentSpans(update.finalizedSegments).front(),
              (std::tuple<std::int64_t, std::int64_t, std::int64_t>{0, 20, 25}));
}

TEST_F(DiarizerTimelineSnapshotTest, RemovingASlot) {
    EXPECT_EQ(timeline_.removeSpeaker(4, true), nullptr);
    // An empty slot still forgets its run when asked; slot 3 had none.
    EXPECT_EQ(timeline_.removeSpeaker(3, true), nullptr);
    // Removal hands back the record and, with the flag set, clears the open run. Otherwise the
    // next chunk would continue from 15.
    const auto removed = timeline_.removeSpeaker(0, true);
    ASSERT_NE(removed, nullptr);
    EXPECT_FALSE(timeline_.speakers().contains(0));
    const auto update = nextChunk();
    EXPECT_EQ(segmentSpans(update.finalizedSegments).front(),
              (std::tuple<std::int64_t, std::int64_t, std::int64_t>{0, 20, 25}));
}

TEST_F(DiarizerTimelineSnapshotTest, ATimelineFromASnapshot) {
    timeline_.upsertSpeaker("Ada", 1);
    const auto snapshot = timeline_.takeSnapshot();
    DiarizerTimelineConfig config = DiarizerTimelineConfig::defaultConfig(4, 0.1f);
    DiarizerTimeline copy(DiarizerTimeline::ConfiguredSnapshot{config, snapshot});
    EXPECT_EQ(copy.takeSnapshot(), snapshot);
    // The records are rebuilt from the snapshot and not shared, so the two timelines can change
    // independently.
    EXPECT_NE(copy.speakers().at(1)->id(), timeline_.speakers().at(1)->id());

    // Records are left out when segments aren't stored, but the frame cursor and the predictions
    // still come from the snapshot.
    config.storeSegments = false;
    const DiarizerTimeline bare(snapshot, config);
    EXPECT_TRUE(bare.speakers().empty());
    EXPECT_EQ(bare.numFinalizedFrames(), 20);
    EXPECT_EQ(bare.finalizedPredictions(), snapshot.finalizedPredictions);
}

} // namespace
} // namespace sonqua
