/*
 * Exercises the functions behind speaker matching: distances, quality checks, assignment
 * decisions, speaker creation, and the upkeep of embeddings and histories. They take their input
 * as arguments and hand back a result; unusable input shows as an infinite distance, an empty
 * optional or a failure reason, often with a log line. Several tests run a table of cases through
 * one function. The recorder in the fixture collects log lines for a whole test, and a second one
 * is opened where only the lines of one step matter.
 */
#include "Sonqua/Diarizer/Speakers/SpeakerUtilities.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Diarizer/Speakers/SpeakerFixtures.h"

namespace sonqua {
namespace {

using testing::at;
using testing::axis;
using testing::history;
using testing::segment;

using Config = SpeakerUtilities::AssignmentConfig;
using platform::Date;
using platform::UUID;

// The distance given for pairs that cannot be compared, and when there are no candidates. It is
// above any finite threshold, so such a pair cannot pass for a match.
constexpr float infinity = std::numeric_limits<float>::infinity();

class SpeakerUtilitiesTest : public ::testing::Test {
protected:
    tamsel::testing::RecognizerLog log_{"SpeakerUtilities"};
};

// Distance is one minus the cosine, so it runs from 0 for the same direction through 1 for right
// angles to 2 for opposite ones. Length does not count: 2 and 5 on one axis give 1 - 10 / (2 * 5)
// = 0.
TEST_F(SpeakerUtilitiesTest, CosineDistanceOfUnitVectors) {
    struct Case {
        std::vector<float> a;
        std::vector<float> b;
        float distance;
    };
    const std::vector<Case> cases{
        {axis(0), axis(0), 0},
        {axis(0), {-1, 0, 0, 0}, 2},
        {axis(0), axis(1), 1},
        {{0.6f, 0.8f, 0, 0}, axis(0), 0.4f},
        // Not unit vectors: the dot product is divided by both norms.
        {{2, 0, 0, 0}, {0, 3, 3, 0}, 1},
        {{2, 0, 0, 0}, {5, 0, 0, 0}, 0},
    };
    for (const Case& item : cases) {
        EXPECT_NEAR(SpeakerUtilities::cosineDistance(item.a, item.b), item.distance, 1e-6f);
    }
    EXPECT_TRUE(log_.messages().empty());
}

TEST_F(SpeakerUtilitiesTest, NearlyUnitVectorsAreComparedByTheirBareDotProduct) {
    // The squared norms are 1.0005 and 0.9995, close enough to 1 to skip the division. a[1] is 0,
    // so the dot product is the single product of the first values.
    const std::vector<float> a{std::sqrt(1.0005f), 0};
    const std::vector<float> b{0.6f * std::sqrt(0.9995f), 0.8f * std::sqrt(0.9995f)};
    const float dot = a[0] * b[0];
    EXPECT_EQ(SpeakerUtilities::cosineDistance(a, b), 1 - dot);
    // Dividing by the norms would give about 0.6. This makes sure the two results differ as
    // floats, or the check before it could not tell the two paths apart.
    EXPECT_NE(1 - dot, 1 - 0.6f);
    // Squared norm 4: divided by the norms.
    EXPECT_FLOAT_EQ(
        SpeakerUtilities::cosineDistance(std::vector<float>{2, 0}, std::vector<float>{1.2f, 1.6f}), 0.4f);
}

TEST_F(SpeakerUtilitiesTest, InvalidPairsAreInfinitelyFar) {
    EXPECT_EQ(SpeakerUtilities::cosineDistance(std::vector<float>(256, 1), std::vector<float>(255, 1)),
              infinity);
    EXPECT_EQ(SpeakerUtilities::cosineDistance({}, {}), infinity);
    // A zero vector and one with NaN have no usable norm, and both are reported as zero magnitude.
    EXPECT_EQ(SpeakerUtilities::cosineDistance(axis(0), std::vector<float>(4, 0)), infinity);
    EXPECT_EQ(SpeakerUtilities::cosineDistance(axis(0), std::vector<float>{std::nanf(""), 0, 0, 0}),
              infinity);
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{"Invalid embeddings: a.count=256, b.count=255",
                                                         "Invalid embeddings: a.count=0, b.count=0",
                                                         "Zero magnitude embedding detected",
                                                         "Zero magnitude embedding detected"}));
}

// The checks run as empty, magnitude, then finite values, and the first that fails writes the one
// message. NaN makes the magnitude NaN and is caught as low magnitude; infinity passes the floor
// and is caught by the last check.
TEST_F(SpeakerUtilitiesTest, EmbeddingQualityChecksInOrder) {
    struct Case {
        std::vector<float> embedding;
        bool valid;
        const char* message;
    };
    const std::vector<Case> cases{
        {{}, false, "Empty embedding"},
        {{0.1f, 0, 0}, false, "Low magnitude embedding: 0.1"},
        {{std::nanf(""), 1, 0}, false, "Low magnitude embedding: nan"},
        {{1, infinity, 0}, false, "Embedding contains NaN or Inf"},
        {{1, 0, 0}, true, nullptr},
    };
    for (const Case& item : cases) {
        tamsel::testing::RecognizerLog log("SpeakerUtilities");
        EXPECT_EQ(SpeakerUtilities::validateEmbedding(item.embedding, 0.1f), item.valid);
        EXPECT_EQ(log.messages(),
                  item.message ? std::vector<std::string>{item.message} : std::vector<std::string>{});
    }
    // The floor is exclusive.
    EXPECT_TRUE(SpeakerUtilities::validateEmbedding(std::vector<float>{3, 4}, 4.9f));
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding(std::vector<float>{3, 4}, 5.0f));
}

// A very close match is assigned even at half a second, which is too short for a distance of 0.5.
// Updating the print is decided separately and is stricter: at 5 seconds 0.45 still updates, while
// 0.5 is assigned without an update. NaN is not greater than any limit, so it gets past the
// distance check and is refused with the duration reason.
TEST_F(SpeakerUtilitiesTest, AssignmentDecisions) {
    struct Case {
        Config config;
        float distance;
        float duration;
        bool assign;
        bool update;
        const char* reason;
    };
    const Config mac = Config::macOS();
    const Config iOS = Config::iOS();
    const std::vector<Case> cases{
        {mac, 0.1f, 0.5f, true, false, "Very high confidence match"},
        {mac, 0.1f, 4.0f, true, true, "Very high confidence match"},
        {mac, 0.5f, 2.0f, true, false, "Sufficient confidence and duration"},
        {mac, 0.4f, 5.0f, true, true, "Sufficient confidence and duration"},
        {mac, 0.45f, 5.0f, true, true, "Sufficient confidence and duration"},
        {mac, 0.5f, 5.0f, true, false, "Sufficient confidence and duration"},
        {mac, 0.65f, 5.0f, false, false, "Distance too far"},
        {mac, 0.5f, 0.5f, false, false, "Duration too short"},
        {mac, std::nanf(""), 5.0f, false, false, "Duration too short"},
        {iOS, 0.6f, 5.0f, false, false, "Distance too far"},
        {iOS, 0.5f, 5.0f, true, false, "Sufficient confidence and duration"},
    };
    for (const Case& item : cases) {
        const auto decision =
            SpeakerUtilities::shouldAssignSpeaker(item.distance, item.duration, item.config);
        EXPECT_EQ(decision.shouldAssign, item.assign) << item.distance << " " << item.duration;
        EXPECT_EQ(decision.shouldUpdate, item.update) << item.distance << " " << item.duration;
        EXPECT_EQ(decision.reason, item.reason) << item.distance << " " << item.duration;
    }
    EXPECT_FLOAT_EQ(SpeakerUtilities::shouldAssignSpeaker(0.1f, 0.5f, mac).confidence, 0.9f);
    EXPECT_EQ(Config::current(), mac);
}

// Speakers a and b hold the same vector, at about 0.05 from the probe against 0.55 for far, so the
// tie goes to the earlier one. The zero vector is infinitely far and cannot win.
TEST_F(SpeakerUtilitiesTest, TheClosestCandidateIsTheFirstAtTheSmallestDistance) {
    const std::vector<Speaker> candidates{
        Speaker("far", "Far", axis(1)), Speaker("a", "A", std::vector<float>{1, 1, 0, 0}),
        Speaker("b", "B", std::vector<float>{1, 1, 0, 0}), Speaker("zero", "Zero", std::vector<float>(4, 0))};
    const auto closest = SpeakerUtilities::findClosestSpeaker(std::vector<float>{1, 0.5f, 0, 0}, candidates);
    ASSERT_TRUE(closest.speaker);
    EXPECT_EQ(closest.speaker->id(), "a");
    const auto none = SpeakerUtilities::findClosestSpeaker(axis(0), {});
    EXPECT_FALSE(none.speaker);
    EXPECT_EQ(none.distance, infinity);
}

TEST_F(SpeakerUtilitiesTest, CreationNeedsDurationThenQuality) {
    const Config mac = Config::macOS();
    const auto tooShort = SpeakerUtilities::validateSpeakerCreation("3", std::nullopt, 3.9f, axis(0), mac);
    ASSERT_TRUE(std::holds_alternative<SpeakerUtilities::SpeakerCreationFailure>(tooShort));
    EXPECT_EQ(std::get<SpeakerUtilities::SpeakerCreationFailure>(tooShort).reason,
              "Duration 3.9 < minimum 4.0");
    const auto weak =
        SpeakerUtilities::validateSpeakerCreation("3", std::nullopt, 4.0f, std::vector<float>{0.05f}, mac);
    EXPECT_EQ(std::get<SpeakerUtilities::SpeakerCreationFailure>(weak).reason,
              "Invalid embedding: failed quality checks");

    const auto made =
        SpeakerUtilities::validateSpeakerCreation("3", std::nullopt, 4.0f, std::vector<float>{0, 2}, mac);
    const auto& params = std::get<SpeakerUtilities::SpeakerCreationParams>(made);
    EXPECT_EQ(params.name, "Speaker 3");
    EXPECT_EQ(params.embedding, (std::vector<float>{0, 1}));
    EXPECT_EQ(params.createdAt, params.updatedAt);

    // Applies the same minimum but returns an optional, so the reason for a refusal is found only
    // in the log.
    const auto speaker = SpeakerUtilities::createSpeaker("4", "Ada", 5.0f, std::vector<float>{0, 2}, mac);
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->id(), "4");
    EXPECT_EQ(speaker->name, "Ada");
    EXPECT_EQ(speaker->currentEmbedding, (std::vector<float>{0, 1}));
    EXPECT_TRUE(speaker->rawEmbeddings.empty());
    EXPECT_FALSE(speaker->isPermanent);

    tamsel::testing::RecognizerLog log("SpeakerUtilities");
    EXPECT_FALSE(SpeakerUtilities::createSpeaker("5", std::nullopt, 1.0f, axis(0), mac));
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"Failed to create speaker: Duration 1.0 < minimum 4.0"});
}

TEST_F(SpeakerUtilitiesTest, UpdatesAndAveragesAtUnitLength) {
    // Both inputs are scaled to unit length before the blend, so 2 and 3 weigh the same: half of
    // each axis, scaled back to length 1.
    const auto blended =
        SpeakerUtilities::updateEmbedding(std::vector<float>{2, 0}, std::vector<float>{0, 3}, 0.5f);
    ASSERT_TRUE(blended);
    EXPECT_FLOAT_EQ((*blended)[0], 1 / std::sqrt(2.0f));
    EXPECT_FLOAT_EQ((*blended)[1], 1 / std::sqrt(2.0f));
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding({}, axis(0), 0.5f));
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding(axis(0, 3), axis(0), 0.5f));
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding(axis(0), std::vector<float>(4, 0), 0.5f));

    // The first vector sets the length, so the 3-value one is left out; an empty first vector
    // gives no average at all.
    EXPECT_EQ(SpeakerUtilities::averageEmbeddings({{1, 0}, {0, 1, 0}}), (std::vector<float>{1, 0}));
    EXPECT_FALSE(SpeakerUtilities::averageEmbeddings({}));
    EXPECT_FALSE(SpeakerUtilities::averageEmbeddings({{}, {1}}));
}

// At or above the capacity exactly one front entry goes when the new one is added. So 50 stays 50,
// but 60 also stays 60: an overlong history is not cut down. Recalculation is asked for when more
// than one entry results, hence not for 0 held or for 1 held at capacity -5.
TEST_F(SpeakerUtilitiesTest, HistoryAppendsDropOneEntryAtTheCapacity) {
    struct Case {
        int held;
        int capacity;
        std::size_t size;
        bool recalculate;
    };
    const std::vector<Case> cases{
        {50, 50, 50, true},
        {60, 50, 60, true},
        {0, 50, 1, false},
        {2, 50, 3, true},
        // Below 1 the front entry goes whenever there is one.
        {0, 0, 1, false},
        {3, 0, 3, true},
        {1, -5, 1, false},
    };
    for (const Case& item : cases) {
        const auto appended = SpeakerUtilities::addRawEmbedding(
            history(item.held, 0, 0), segment(200), std::vector<float>{0, 2, 0, 0}, at(99), item.capacity);
        ASSERT_TRUE(appended);
        EXPECT_EQ(appended->updated.size(), item.size) << item.held << " " << item.capacity;
        EXPECT_EQ(appended->shouldRecalculate, item.recalculate) << item.held << " " << item.capacity;
        EXPECT_EQ(appended->updated.back().embedding(), axis(1));
        if (item.held > 0 && item.held >= item.capacity) {
            // Of several held entries segment 1 moves to the front; a single one is dropped and
            // leaves only the new segment 200.
            EXPECT_EQ(appended->updated.front().segmentId(), segment(item.held > 1 ? 1 : 200));
        }
    }
    EXPECT_FALSE(SpeakerUtilities::addRawEmbedding({}, segment(0xcd), std::vector<float>{0.01f}, at(0)));
    EXPECT_EQ(log_.messages().back(), "Invalid embedding for segment 00000000-0000-0000-0000-0000000000CD");
}

// Recalculation needs both a removed entry and something left to average: removing the last one or
// missing the id asks for none.
TEST_F(SpeakerUtilitiesTest, HistoryRemoval) {
    const auto last = SpeakerUtilities::removeRawEmbedding(history(1, 0, 0), segment(0));
    EXPECT_TRUE(last.updated.empty());
    ASSERT_TRUE(last.removed);
    EXPECT_FALSE(last.shouldRecalculate);
    const auto missing = SpeakerUtilities::removeRawEmbedding(history(2, 0, 0), segment(9));
    EXPECT_EQ(missing.updated.size(), 2u);
    EXPECT_FALSE(missing.removed);
    EXPECT_FALSE(missing.shouldRecalculate);
    EXPECT_TRUE(SpeakerUtilities::removeRawEmbedding(history(2, 0, 0), segment(1)).shouldRecalculate);
}

TEST_F(SpeakerUtilitiesTest, SegmentUpdates) {
    // Half a second is under the minimum of 1.0 given last, and this is turned down without a log
    // line.
    EXPECT_FALSE(
        SpeakerUtilities::updateSpeakerWithSegment(axis(0), {}, 1.0f, 0.5f, axis(1), segment(1), 0.9f, 1.0f));
    EXPECT_TRUE(log_.messages().empty());
    EXPECT_FALSE(SpeakerUtilities::updateSpeakerWithSegment(axis(0), {}, 1.0f, 2.0f, std::vector<float>(4, 0),
                                                            segment(1), 0.9f, 1.0f));

    // Without a main embedding there is nothing to blend, but the segment still counts: the
    // history grows to 3, the duration to 1 + 2 = 3, and recalculation is asked for.
    const auto noPrint = SpeakerUtilities::updateSpeakerWithSegment({}, history(2, 0, 0), 1.0f, 2.0f, axis(1),
                                                                    segment(7), 0.9f, 1.0f);
    ASSERT_TRUE(noPrint);
    EXPECT_FALSE(noPrint->updatedMainEmbedding);
    EXPECT_EQ(noPrint->updatedRawEmbeddings.size(), 3u);
    EXPECT_EQ(noPrint->updatedRawEmbeddings.back().segmentId(), segment(7));
    EXPECT_EQ(noPrint->updatedDuration, 3.0f);
    EXPECT_TRUE(noPrint->shouldRecalculate);

    // Alpha 0 takes the new vector alone. One history entry is too few to ask for a recalculation.
    const auto updated =
        SpeakerUtilities::updateSpeakerWithSegment(axis(0), {}, 1.0f, 2.0f, axis(1), segment(7), 0.0f, 1.0f);
    ASSERT_TRUE(updated && updated->updatedMainEmbedding);
    EXPECT_EQ(*updated->updatedMainEmbedding, axis(1));
    EXPECT_FALSE(updated->shouldRecalculate);
}

TEST_F(SpeakerUtilitiesTest, MergedHistoriesKeepTheNewestBeyondTheCapacity) {
    // Of 60 entries the 50 newest stay, newest first: times 129 to 100, then 29 down to 10.
    const auto capped =
        SpeakerUtilities::mergeSpeakers(history(30, 0, 0), 1.0f, history(30, 100, 100), 2.0f, 50);
    ASSERT_EQ(capped.mergedRaw.size(), 50u);
    EXPECT_EQ(capped.mergedRaw.front().timestamp(), at(129));
    EXPECT_EQ(capped.mergedRaw.back().timestamp(), at(10));
    EXPECT_EQ(capped.mergedDuration, 3.0f);
    EXPECT_EQ(capped.newMainEmbedding, axis(0));

    const auto within =
        SpeakerUtilities::mergeSpeakers(history(20, 100, 0), 1.0f, history(20, 0, 100), 2.0f, 50);
    ASSERT_EQ(within.mergedRaw.size(), 40u);
    EXPECT_EQ(within.mergedRaw.front().segmentId(), segment(0));
    EXPECT_EQ(within.mergedRaw[20].segmentId(), segment(100));

    // Equal timestamps keep the first speaker's entries first.
    const auto tied = SpeakerUtilities::mergeSpeakers(history(2, 5, 0), 0, history(2, 5, 100), 0, 3);
    ASSERT_EQ(tied.mergedRaw.size(), 3u);
    // Times are 5 and 6 for both speakers, so segments 1 and 101 come first, then 0; segment 100
    // is the fourth entry and falls away.
    EXPECT_EQ(tied.mergedRaw[0].segmentId(), segment(1));
    EXPECT_EQ(tied.mergedRaw[1].segmentId(), segment(101));
    EXPECT_EQ(tied.mergedRaw[2].segmentId(), segment(0));

    // A capacity of zero or less keeps no entry and so gives no main embedding, but the durations
    // still add up.
    for (const int capacity : {0, -3}) {
        const auto nothing =
            SpeakerUtilities::mergeSpeakers(history(2, 0, 0), 1.0f, history(2, 0, 10), 1.0f, capacity);
        EXPECT_TRUE(nothing.mergedRaw.empty());
        EXPECT_FALSE(nothing.newMainEmbedding);
        EXPECT_EQ(nothing.mergedDuration, 2.0f);
    }
}

} // namespace
} // namespace sonqua
