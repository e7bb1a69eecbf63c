/*
 * Checks the per-slot speech record and the segments it holds. A segment is a half-open range of
 * frames with a slot, an activity and a finalized flag. A speaker files the segments it is given
 * into a finalized or a tentative list by that flag. The cases follow segments from appending
 * through popping, finalizing and resetting, and then through a snapshot that is restored or used
 * to seed a second record.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerSpeaker.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// Slot 0 with frames of 0.1 s, so a duration in seconds is a tenth of the frame count.
DiarizerSegment speakerSegment(std::int64_t start, std::int64_t end, bool finalized) {
    return {0, start, end, finalized, 0.1f};
}

TEST(DiarizerSegmentTest, AbsorbingWeighsActivityByLength) {
    DiarizerSegment longer(0, 0, 30, true, 0.08f, 0.4f);
    // The lengths 30 and 10 are the weights: (30 * 0.4 + 10 * 0.8) / 40 = 0.5. The silent frames
    // 30 to 40 count for nothing, although the result spans them. Slot and finalized flag stay
    // those of the absorbing segment.
    longer.absorb(DiarizerSegment(1, 40, 50, false, 0.08f, 0.8f));
    EXPECT_FLOAT_EQ(longer.activity, 0.5f);
    EXPECT_EQ(longer.startFrame, 0);
    EXPECT_EQ(longer.endFrame, 50);
    EXPECT_EQ(longer.speakerIndex, 0);
    EXPECT_TRUE(longer.isFinalized);

    DiarizerSegment empty(0, 5, 5, true, 0.08f, 0.7f);
    // With a total length of zero there is nothing to weigh by, so the activity becomes 0 instead
    // of the NaN of 0 / 0. The end still moves.
    empty.absorb(DiarizerSegment(0, 6, 6, true, 0.08f, 0.9f));
    EXPECT_EQ(empty.activity, 0);
    EXPECT_EQ(empty.endFrame, 6);
}

TEST(DiarizerSegmentTest, TimesRoundHalvesAwayFromZero) {
    // 0.2 / 0.08 is 2.5 and 1.0 / 0.08 is 12.5, which become 3 and 13; the duration is then 10
    // frames.
    const auto segment = DiarizerSegment::fromTimes(2, 0.2f, 1.0f, true, 0.08f);
    EXPECT_EQ(segment.startFrame, 3);
    EXPECT_EQ(segment.endFrame, 13);
    EXPECT_FLOAT_EQ(segment.duration(), 0.8f);
    EXPECT_EQ(segment.speakerLabel(), "Speaker 2");
}

TEST(DiarizerSegmentTest, OrderAndEqualityLookAtFramesAndSlot) {
    const DiarizerSegment a(1, 10, 20, true, 0.08f, 0.3f);
    const DiarizerSegment b(0, 10, 25, true, 0.08f);
    // The start frames tie, so the end frames decide, ahead of the slot: 20 is before 25 although
    // slot 1 is above slot 0.
    EXPECT_LT(a, b);
    EXPECT_LT(DiarizerSegment(0, 10, 20, true, 0.08f), a);
    const DiarizerSegment twin(1, 10, 20, false, 0.5f, 0.9f);
    EXPECT_EQ(a, twin);
    EXPECT_NE(a.id(), twin.id());
    // Touching counts as overlapping.
    EXPECT_TRUE(a.overlaps(DiarizerSegment(0, 20, 30, true, 0.08f)));
    EXPECT_FALSE(a.overlaps(DiarizerSegment(0, 21, 30, true, 0.08f)));
}

TEST(DiarizerSpeakerTest, DescriptionIsTheNameOrTheSlot) {
    DiarizerSpeaker speaker(2);
    EXPECT_EQ(speaker.description(), "Speaker 2");
    speaker.rename("Ada");
    EXPECT_EQ(speaker.description(), "Ada");
    speaker.rename(std::nullopt);
    speaker.reassign(3);
    EXPECT_EQ(speaker.description(), "Speaker 3");
}

TEST(DiarizerSpeakerTest, TheTentativeListComesFirstWhenPopping) {
    DiarizerSpeaker speaker(0);
    speaker.append(speakerSegment(0, 50, true));
    // Ends well before the finalized segment does, which shows that the last segment is picked by
    // list and not by frame.
    speaker.append(speakerSegment(10, 20, false));
    EXPECT_EQ(speaker.finalizedSegmentCount(), 1u);
    EXPECT_EQ(speaker.tentativeSegmentCount(), 1u);
    EXPECT_EQ(speaker.lastSegment()->endFrame, 20);

    EXPECT_FALSE(speaker.popLastIf([](const DiarizerSegment&) { return false; }));
    // A predicate that throws must leave both segments in place, just as one that returns false
    // does.
    EXPECT_THROW(speaker.popLastIf([](const DiarizerSegment&) -> bool { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(speaker.segmentCount(), 2u);

    EXPECT_EQ(speaker.popLast()->endFrame, 20);
    EXPECT_EQ(speaker.popLast()->endFrame, 50);
    EXPECT_FALSE(speaker.popLast());
}

TEST(DiarizerSpeakerTest, FinalizingMovesSegmentsAsTheyAre) {
    DiarizerSpeaker speaker(1, "Bo");
    speaker.append(speakerSegment(0, 10, true));
    speaker.append(speakerSegment(12, 20, false));
    EXPECT_EQ(speaker.numSpeechFrames(), 18);
    EXPECT_FLOAT_EQ(speaker.speechDuration(), 1.8f);
    speaker.finalize();
    const auto finalized = speaker.finalizedSegments();
    ASSERT_EQ(finalized.size(), 2u);
    // Finalizing changes the list a segment is in, not its flag, so list membership and flag can
    // differ afterwards.
    EXPECT_FALSE(finalized[1].isFinalized);
    EXPECT_TRUE(speaker.tentativeSegments().empty());

    speaker.reset();
    EXPECT_FALSE(speaker.hasSegments());
    EXPECT_EQ(speaker.name(), "Bo");
    EXPECT_EQ(speaker.index(), 1);
}

TEST(DiarizerSpeakerTest, SnapshotsRestoreAndSeedNewRecords) {
    DiarizerSpeaker speaker(1, "Bo");
    speaker.append(speakerSegment(0, 10, true));
    const auto snapshot = speaker.takeSnapshot();
    speaker.append(speakerSegment(20, 30, false));
    speaker.rename("Cy");
    speaker.reassign(3);

    // The flag protects the name alone: slot and segments go back to the snapshot in either case.
    speaker.rollback(snapshot, true);
    EXPECT_EQ(speaker.name(), "Cy");
    EXPECT_EQ(speaker.index(), 1);
    EXPECT_EQ(speaker.segmentCount(), 1u);
    speaker.rollback(snapshot, false);
    EXPECT_EQ(speaker.name(), "Bo");

    const DiarizerSpeaker copy(snapshot);
    // A record built from a snapshot gets an id of its own, yet its snapshot compares equal to the
    // source.
    EXPECT_NE(copy.id(), speaker.id());
    EXPECT_EQ(copy.takeSnapshot(), snapshot);
}

} // namespace
} // namespace sonqua
