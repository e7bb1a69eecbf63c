/*
 * Checks Speaker as a value: what its constructor fills in, what counts as the same speaker, how
 * new vectors change its history and main embedding, and how it turns into a snapshot or JSON. An
 * update has to pass an energy gate, then joins a history capped at fifty, from which the main
 * embedding is worked out. Vectors are short and dates are mostly passed in, so results can be
 * worked out by hand.
 */
#include "Sonqua/Diarizer/Speakers/Speaker.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/ReferenceDate.h"
#include "Sonqua/Diarizer/Speakers/SendableSpeaker.h"
#include "tests/Sonqua/Diarizer/Speakers/SpeakerFixtures.h"

namespace sonqua {
namespace {

using testing::at;
using testing::axis;
using testing::history;
using testing::segment;

using nlohmann::ordered_json;
using platform::Date;
using platform::UUID;

// Compares field by field, because == on speakers looks at the id alone and would accept any
// change to the rest.
void expectSameSpeaker(const Speaker& actual, const Speaker& expected) {
    EXPECT_EQ(actual.id(), expected.id());
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.currentEmbedding, expected.currentEmbedding);
    EXPECT_EQ(actual.duration, expected.duration);
    EXPECT_EQ(actual.createdAt, expected.createdAt);
    EXPECT_EQ(actual.updatedAt, expected.updatedAt);
    EXPECT_EQ(actual.updateCount, expected.updateCount);
    EXPECT_EQ(actual.rawEmbeddings, expected.rawEmbeddings);
    EXPECT_EQ(actual.isPermanent, expected.isPermanent);
}

TEST(SpeakerTest, AMissingIdIsAFreshUuidAndAMissingNameTheId) {
    // The norm of 3 and 4 is 5, so the stored vector is 0.6 and 0.8.
    const Speaker anonymous(std::nullopt, std::nullopt, std::vector<float>{3, 4});
    EXPECT_EQ(anonymous.id().size(), 36u);
    EXPECT_TRUE(UUID::fromString(anonymous.id()));
    EXPECT_EQ(anonymous.name, anonymous.id());
    EXPECT_NE(Speaker().id(), Speaker().id());
    EXPECT_FLOAT_EQ(anonymous.currentEmbedding[0], 0.6f);
    EXPECT_FLOAT_EQ(anonymous.currentEmbedding[1], 0.8f);
    // Both dates are the one moment read at construction.
    EXPECT_EQ(anonymous.createdAt, anonymous.updatedAt);
    EXPECT_EQ(anonymous.updateCount, 1);
    EXPECT_TRUE(anonymous.rawEmbeddings.empty());

    const Speaker named("7", std::nullopt, axis(0), 2.5f, at(10), at(20), true);
    EXPECT_EQ(named.name, "7");
    EXPECT_EQ(named.createdAt, at(10));
    EXPECT_EQ(named.updatedAt, at(20));
    EXPECT_TRUE(named.isPermanent);
}

TEST(SpeakerTest, SpeakersAreTheSameByIdAndSnapshotsByIdAndName) {
    const Speaker ada("4", "Ada", axis(0));
    const Speaker other("4", "Bo", axis(1), 9.0f);
    EXPECT_EQ(ada, other);
    // Speakers that are equal must hash alike, or unordered containers could hold both.
    EXPECT_EQ(std::hash<Speaker>()(ada), std::hash<Speaker>()(other));
    EXPECT_NE(ada.toSendable(), other.toSendable());
    EXPECT_EQ(ada.toSendable(), Speaker("4", "Ada", axis(1)).toSendable());
}

TEST(SpeakerTest, UpdatesWithoutEnoughEnergyChangeNothing) {
    Speaker speaker("1", "One", axis(0), 1.0f, at(0), at(0));
    speaker.rawEmbeddings = history(2, 0, 1);
    const Speaker before = speaker;
    // The squares of 0.06 and 0.08 add up to exactly 0.01 in single precision: not above the gate.
    for (const std::vector<float>& weak :
         {std::vector<float>{0, 0, 0, 0}, std::vector<float>{0.06f, 0.08f, 0, 0},
          std::vector<float>{std::nanf(""), 1, 0, 0}, std::vector<float>{}}) {
        // A rejected vector must leave duration, count and date alone too, not just the
        // embeddings. NaN is not greater than any number, so it cannot pass a gate that asks for
        // more than 0.01.
        speaker.updateMainEmbedding(3.0f, weak, segment(9), 0.5f, at(100));
        // restored() keeps the vector as given. The plain constructor scales to unit length, which
        // would turn 0.06 and 0.08 into 0.6 and 0.8 and carry them over the gate.
        speaker.addRawEmbedding(RawEmbedding::restored(segment(9), weak, at(100)), at(100));
        expectSameSpeaker(speaker, before);
    }
    // Just above the gate: 0.1² rounds up past 0.01.
    speaker.addRawEmbedding(RawEmbedding(segment(9), std::vector<float>{0.1f, 0, 0, 0}, at(100)), at(100));
    EXPECT_EQ(speaker.rawEmbeddings.size(), 3u);
    EXPECT_EQ(speaker.updatedAt, at(100));
}

TEST(SpeakerTest, TheHistoryKeepsTheFiftyLatestAdditions) {
    Speaker speaker("1", "One", axis(0));
    // One more than the cap: the 51st addition pushes out segment 0, and 1 to 50 remain.
    for (int index = 0; index < 51; ++index) {
        speaker.addRawEmbedding(RawEmbedding(segment(static_cast<std::uint8_t>(index)), axis(0), at(index)),
                                at(index));
    }
    ASSERT_EQ(speaker.rawEmbeddings.size(), 50u);
    EXPECT_EQ(speaker.rawEmbeddings.front().segmentId(), segment(1));
    EXPECT_EQ(speaker.rawEmbeddings.back().segmentId(), segment(50));
    // Adding changes neither the speech nor the update count.
    EXPECT_EQ(speaker.duration, 0);
    EXPECT_EQ(speaker.updateCount, 1);
}

TEST(SpeakerTest, AlphaWeighsTheHistoryMeanAgainstTheNewVector) {
    Speaker kept("1", "One", axis(0), 1.0f, at(0), at(0));
    kept.rawEmbeddings = history(1, 0, 1);
    // Alpha 1 uses the history mean alone. The new vector joins the history before the mean is
    // taken; otherwise the result would stay on axis 0.
    kept.updateMainEmbedding(2.0f, std::vector<float>{0, 2, 0, 0}, segment(7), 1.0f, at(50));
    // The mean of axis 0 and axis 1, at unit length.
    const float half = 1 / std::sqrt(2.0f);
    EXPECT_FLOAT_EQ(kept.currentEmbedding[0], half);
    EXPECT_FLOAT_EQ(kept.currentEmbedding[1], half);
    EXPECT_EQ(kept.rawEmbeddings.back().segmentId(), segment(7));
    EXPECT_EQ(kept.rawEmbeddings.back().embedding(), axis(1));
    EXPECT_EQ(kept.duration, 3.0f);
    EXPECT_EQ(kept.updateCount, 2);
    EXPECT_EQ(kept.updatedAt, at(50));

    Speaker replaced("1", "One", axis(0));
    replaced.rawEmbeddings = history(1, 0, 1);
    // Alpha 0 uses only the new vector, at unit length, whatever the history holds.
    replaced.updateMainEmbedding(2.0f, std::vector<float>{0, 2, 0, 0}, segment(7), 0.0f, at(50));
    EXPECT_EQ(replaced.currentEmbedding, axis(1));
}

TEST(SpeakerTest, RecalculationSkipsOtherLengthsAndAnEmptyFirstEntry) {
    Speaker speaker("1", "One", axis(2), 0, at(0), at(0));
    speaker.rawEmbeddings = {RawEmbedding(segment(1), axis(0), at(1)),
                             RawEmbedding(segment(2), axis(1, 3), at(2))};
    // The first entry sets the expected length of 4, so the 3-value entry is passed over and the
    // mean is axis 0 alone.
    speaker.recalculateMainEmbedding(at(5));
    EXPECT_EQ(speaker.currentEmbedding, axis(0));
    EXPECT_EQ(speaker.updatedAt, at(5));

    Speaker emptyFirst("2", "Two", axis(2), 0, at(0), at(0));
    emptyFirst.rawEmbeddings = {RawEmbedding::restored(segment(1), {}, at(1)),
                                RawEmbedding(segment(2), axis(0), at(2))};
    // An empty first entry stops the whole recalculation, although the second one is usable, and
    // the date does not move.
    emptyFirst.recalculateMainEmbedding(at(5));
    EXPECT_EQ(emptyFirst.currentEmbedding, axis(2));
    EXPECT_EQ(emptyFirst.updatedAt, at(0));
}

TEST(SpeakerTest, RemovingEmbeddingsRecalculatesFromWhatIsLeft) {
    Speaker speaker("1", "One", axis(2), 0, at(0), at(0));
    speaker.rawEmbeddings = {RawEmbedding(segment(1), axis(0), at(1)),
                             RawEmbedding(segment(2), axis(1), at(2))};
    EXPECT_FALSE(speaker.removeRawEmbedding(segment(9), at(5)));
    EXPECT_EQ(speaker.currentEmbedding, axis(2));

    const auto removed = speaker.removeRawEmbedding(segment(1), at(5));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->embedding(), axis(0));
    EXPECT_EQ(speaker.currentEmbedding, axis(1));
    // With the last one gone the main embedding stays as it was.
    ASSERT_TRUE(speaker.removeRawEmbedding(segment(2), at(6)));
    EXPECT_TRUE(speaker.rawEmbeddings.empty());
    EXPECT_EQ(speaker.currentEmbedding, axis(1));
    // Still 5 and not 6: the date moves with a recalculation, and emptying the history does not
    // cause one.
    EXPECT_EQ(speaker.updatedAt, at(5));
}

TEST(SpeakerTest, MergingKeepsTheFiftyNewestNewestFirst) {
    Speaker older("1", "One", axis(0), 2.0f, at(0), at(0), true);
    older.rawEmbeddings = history(30, 0, 0);
    older.updateCount = 3;
    Speaker newer("2", "Two", axis(1), 5.0f);
    newer.rawEmbeddings = history(30, 100, 100);
    newer.updateCount = 4;

    // 60 entries exceed the cap, so they are sorted newest first and cut to 50: the 30 at times
    // 129 to 100, then 29 down to 10. The receiving speaker keeps its id, creation date and
    // permanent mark.
    older.mergeWith(newer, "Merged", at(500));
    ASSERT_EQ(older.rawEmbeddings.size(), 50u);
    EXPECT_EQ(older.rawEmbeddings.front().timestamp(), at(129));
    EXPECT_EQ(older.rawEmbeddings[29].timestamp(), at(100));
    EXPECT_EQ(older.rawEmbeddings.back().timestamp(), at(10));
    EXPECT_EQ(older.duration, 7.0f);
    EXPECT_EQ(older.updateCount, 7);
    EXPECT_EQ(older.name, "Merged");
    EXPECT_EQ(older.id(), "1");
    EXPECT_EQ(older.createdAt, at(0));
    EXPECT_TRUE(older.isPermanent);
    EXPECT_EQ(older.updatedAt, at(500));
    EXPECT_EQ(newer.rawEmbeddings.size(), 30u);

    // At the cap the front entry goes, which after a merge is the newest one.
    older.addRawEmbedding(RawEmbedding(segment(250), axis(0), at(600)), at(600));
    EXPECT_EQ(older.rawEmbeddings.front().timestamp(), at(128));
    EXPECT_EQ(older.rawEmbeddings.back().timestamp(), at(600));
}

TEST(SpeakerTest, MergingWithinTheCapKeepsOwnThenOther) {
    Speaker first("1", "One", axis(0));
    first.rawEmbeddings = history(20, 100, 0);
    Speaker second("2", "Two", axis(1));
    second.rawEmbeddings = history(20, 0, 100);
    first.mergeWith(second, std::nullopt, at(500));
    ASSERT_EQ(first.rawEmbeddings.size(), 40u);
    // At 40 entries there is no sorting: the speaker's own come first, in their order. Newest
    // first would have put segment 19, at time 119, in front.
    EXPECT_EQ(first.rawEmbeddings.front().segmentId(), segment(0));
    EXPECT_EQ(first.rawEmbeddings[20].segmentId(), segment(100));
    EXPECT_EQ(first.name, "One");
}

// An id that is wholly a decimal number in the signed 64-bit range, with at most one sign, is kept
// as that number. The other texts, such as 9223372036854775808, which is one too large, are hashed
// to a value that is not negative and repeats for the same text.
TEST(SendableSpeakerTest, DecimalIdsAreTheirNumberAndOthersAHash) {
    // The empty default name matters: it makes the label fall back to the number, as in Speaker
    // #7.
    const auto snapshot = [](const std::string& id, const std::string& name = "") {
        return Speaker(id, name, axis(0)).toSendable();
    };
    EXPECT_EQ(snapshot("7").id, 7);
    EXPECT_EQ(snapshot("7").label(), "Speaker #7");
    EXPECT_EQ(snapshot("+7").id, 7);
    EXPECT_EQ(snapshot("-7").id, -7);
    EXPECT_EQ(snapshot("9223372036854775807").id, INT64_MAX);
    EXPECT_EQ(snapshot("7", "Ada").label(), "Ada");
    for (const char* text : {" 7", "7a", "+-7", "+", "alice", "9223372036854775808"}) {
        const SendableSpeaker hashed = snapshot(text);
        EXPECT_GE(hashed.id, 0) << text;
        EXPECT_EQ(hashed.id, snapshot(text).id) << text;
    }
    const Speaker speaker("3", "Cy", std::vector<float>{0, 2}, 1.5f, at(1), at(2));
    const SendableSpeaker copied(speaker);
    EXPECT_EQ(copied.mainEmbedding, (std::vector<float>{0, 1}));
    EXPECT_EQ(copied.duration, 1.5f);
    EXPECT_EQ(copied.createdAt, at(1));
    EXPECT_EQ(copied.updatedAt, at(2));
}

TEST(SpeakerStoredFormTest, KeysInOrderDatesSince2001AndUpperCaseIds) {
    Speaker speaker("5", "Eve", axis(1, 2), 1.5f, at(10.25), at(20.5), true);
    speaker.updateCount = 3;
    // 0.5 is scaled to 1 on construction, and that is what gets written.
    speaker.rawEmbeddings = {RawEmbedding(segment(0xab), std::vector<float>{0, 0.5f}, at(30))};
    // ordered_json keeps the keys in the order they were written, which the text comparison needs.
    // Numbers such as 10.25 and 1.5 are exact in binary, so they print without stray digits.
    const ordered_json written = speaker;
    EXPECT_EQ(
        written.dump(),
        R"({"id":"5","name":"Eve","currentEmbedding":[0.0,1.0],"duration":1.5,"createdAt":10.25,)"
        R"("updatedAt":20.5,"updateCount":3,"rawEmbeddings":[{"segmentId":"00000000-0000-0000-0000-0000000000AB",)"
        R"("embedding":[0.0,1.0],"timestamp":30.0}],"isPermanent":true})");
    expectSameSpeaker(written.get<Speaker>(), speaker);
}

TEST(SpeakerStoredFormTest, ReadingRestoresValuesAsStoredAndNeedsEveryKey) {
    ordered_json stored = Speaker("5", "Eve", axis(1, 2), 1.5f, at(10), at(20));
    stored["currentEmbedding"] = {3, 4};
    stored["unknown"] = "ignored";
    ordered_json raw = RawEmbedding(segment(1), axis(0, 2), at(1));
    raw["embedding"] = {0, 7};
    stored["rawEmbeddings"] = ordered_json::array();
    for (int index = 0; index < 60; ++index) {
        stored["rawEmbeddings"].push_back(raw);
    }
    // Reading neither scales 3 and 4 to unit length nor cuts the 60 entries to fifty, and it
    // ignores the unknown key.
    const auto read = stored.get<Speaker>();
    EXPECT_EQ(read.currentEmbedding, (std::vector<float>{3, 4}));
    ASSERT_EQ(read.rawEmbeddings.size(), 60u);
    EXPECT_EQ(read.rawEmbeddings.front().embedding(), (std::vector<float>{0, 7}));

    for (const char* key : {"id", "name", "currentEmbedding", "duration", "createdAt", "updatedAt",
                            "updateCount", "rawEmbeddings", "isPermanent"}) {
        // A new copy each round, so exactly one key is missing.
        ordered_json missing = stored;
        missing.erase(key);
        EXPECT_THROW(missing.get<Speaker>(), nlohmann::json::exception) << key;
    }
    ordered_json badSegment = stored;
    // One bad entry among 60 fails the whole speaker.
    badSegment["rawEmbeddings"][3]["segmentId"] = "not a uuid";
    EXPECT_THROW(badSegment.get<Speaker>(), nlohmann::json::exception);
    ordered_json farFuture = stored;
    // Too far away for a date, which has to end in an exception and not in some other moment.
    farFuture["updatedAt"] = 1e300;
    EXPECT_THROW(farFuture.get<Speaker>(), nlohmann::json::exception);
    ordered_json textCount = stored;
    textCount["updateCount"] = "3";
    EXPECT_THROW(textCount.get<Speaker>(), nlohmann::json::exception);
}

} // namespace
} // namespace sonqua
