/*
 * Runs a SpeakerManager through assignment, search, loading, upserts, removal, merging and
 * statistics, checking both the speakers it holds and the text it logs. Each test builds its
 * manager through the fixture, whose clock reads now_, so setting now_ before a call dates that
 * call. One log recorder serves all managers of a test, so checks on the last lines depend on the
 * calls before them. Prints on different axes are at cosine distance 1, beyond the usual threshold
 * of 0.7, and so stand for different people.
 */
#include "Sonqua/Diarizer/Speakers/SpeakerManager.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Speakers/SpeakerUtilities.h"
#include "Sonqua/Diarizer/VDSPOperations.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Diarizer/Speakers/SpeakerFixtures.h"

namespace sonqua {
namespace {

using testing::at;
using testing::axis;
using testing::history;
using testing::segment;
using Mode = SpeakerInitializationMode;

// A 256-value voice print along one axis.
std::vector<float> print(std::size_t axisIndex) {
    return axis(axisIndex, SpeakerManager::embeddingSize);
}

// A 256-value vector at unit length between axes 0 and 1, `weight` parts along axis 1.
std::vector<float> between(float weight) {
    // Cosine distance from axis 0 is 1 - 1/sqrt(1 + weight²): about 0.11 for 0.5, 0.07 for 0.4 and
    // 0.68 for 3.0, so the weight picks the side of a threshold a print falls on.
    std::vector<float> vector = print(0);
    vector[1] = weight;
    return VDSPOperations::l2Normalize(vector);
}

// Starts with 10 seconds of speech, both dates at 0 and no history, so durations can be added up
// by hand and updatedAt must be set where age matters.
Speaker known(const std::string& id, std::size_t axisIndex, bool permanent = false) {
    Speaker speaker(id, "Known " + id, print(axisIndex), 10.0f, at(0), at(0), permanent);
    return speaker;
}

class SpeakerManagerTest : public ::testing::Test {
protected:
    // The clock lambda holds the fixture's this and reads now_ at each call, so a manager follows
    // later changes to now_ and must not outlive the fixture.
    SpeakerManager manager(float speakerThreshold = 0.7f, float embeddingThreshold = 0.3f) {
        return SpeakerManager(speakerThreshold, embeddingThreshold, 1.0f, 2.0f, [this] { return now_; });
    }

    std::vector<std::string> log() const { return log_.messages(); }

    platform::Date now_ = at(1000);
    tamsel::testing::RecognizerLog log_{"SpeakerManager"};
};

TEST_F(SpeakerManagerTest, TheFirstSpeakersAreNumberedFromOne) {
    SpeakerManager speakers = manager();
    const auto first = speakers.assignSpeaker(print(0), 5.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id(), "1");
    EXPECT_EQ(first->name, "Speaker 1");
    EXPECT_EQ(first->currentEmbedding, print(0));
    EXPECT_EQ(first->duration, 5.0f);
    EXPECT_EQ(first->createdAt, now_);
    ASSERT_EQ(first->rawEmbeddings.size(), 1u);
    EXPECT_EQ(first->rawEmbeddings.front().embedding(), print(0));

    EXPECT_FALSE(speakers.assignSpeaker(axis(0, 255), 5.0f));
    EXPECT_FALSE(speakers.assignSpeaker(print(2), 0.5f));
    // The last argument does not become the name: the stored speaker is still called Speaker 2.
    // The two refused calls used up no number.
    EXPECT_EQ(speakers.assignSpeaker(print(1), 5.0f, 1, std::nullopt, "ignored")->id(), "2");
    EXPECT_EQ(speakers.getSpeaker("2")->name, "Speaker 2");
    EXPECT_EQ(log(), (std::vector<std::string>{"Created new speaker 1 (distance to closest: inf)",
                                               "Invalid embedding size: 255",
                                               "Audio segment too short (0.5s) to create new speaker",
                                               "Created new speaker 2 (distance to closest: 1.0)"}));
}

// Sets the threshold to the exact distance of the probe, to pin down equality: assignment asks for
// less than the threshold, the searches for at most the threshold.
TEST_F(SpeakerManagerTest, AssignmentNeedsADistanceBelowTheThresholdAndTheSearchesAcceptIt) {
    // Normalising leaves 0.6 and 0.8 as they are, so assignment and the searches see one distance.
    std::vector<float> probe = print(0);
    probe[0] = 0.6f;
    probe[1] = 0.8f;
    const float distance = SpeakerUtilities::cosineDistance(print(0), probe);
    SpeakerManager speakers = manager(distance);
    speakers.assignSpeaker(print(0), 5.0f);

    // Half a second is too short to create a speaker, so a missed match shows as an empty result
    // and not as a new id.
    EXPECT_FALSE(speakers.assignSpeaker(probe, 0.5f));
    const auto found = speakers.findSpeaker(probe);
    EXPECT_EQ(found.id, "1");
    EXPECT_EQ(found.distance, distance);
    ASSERT_EQ(speakers.findMatchingSpeakers(probe).size(), 1u);
    EXPECT_EQ(speakers.findSpeaker(probe, distance / 2).id, std::nullopt);

    // A threshold given for the call replaces the stored one for that call alone.
    EXPECT_EQ(speakers.assignSpeaker(probe, 0.5f, 1, distance * 1.01f)->id(), "1");
    // Under the stored threshold the probe misses again, now with enough speech for a new speaker.
    // This relies on the match before it leaving the stored print alone: at about 0.4 it was over
    // the embedding threshold of 0.3.
    EXPECT_EQ(speakers.assignSpeaker(probe, 5.0f)->id(), "2");
}

TEST_F(SpeakerManagerTest, CloseMatchesRefineThePrintAndLooserOnesOnlyAddSpeech) {
    SpeakerManager speakers = manager(0.7f, 0.3f);
    speakers.assignSpeaker(print(0), 5.0f);
    now_ = at(2000);
    // Distance about 0.11, so the print is refined. Creation counted as update 1 with 5 seconds,
    // which gives 2 updates and 5 + 2 = 7 seconds.
    const auto refined = speakers.assignSpeaker(between(0.5f), 2.0f);
    ASSERT_TRUE(refined);
    EXPECT_EQ(refined->updateCount, 2);
    EXPECT_EQ(refined->rawEmbeddings.size(), 2u);
    EXPECT_EQ(refined->duration, 7.0f);
    EXPECT_EQ(refined->updatedAt, at(2000));
    EXPECT_GT(refined->currentEmbedding[1], 0);

    now_ = at(3000);
    // Copied before the next call; the name hides the print() helper from here on.
    const std::vector<float> print = speakers.getSpeaker("1")->currentEmbedding;
    // About 0.68 from axis 0 and nearer to the refined print, which has turned towards axis 1, so
    // it still counts as speaker 1.
    const auto loose = speakers.assignSpeaker(between(3.0f), 1.0f);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->updateCount, 2);
    EXPECT_EQ(loose->rawEmbeddings.size(), 2u);
    EXPECT_EQ(loose->currentEmbedding, print);
    EXPECT_EQ(loose->duration, 8.0f);
    EXPECT_EQ(loose->updatedAt, at(3000));

    speakers.updateExistingSpeaker("9", print, 1.0f, 0.1f);
    EXPECT_EQ(log().back(), "Speaker 9 not found in database");
}

// The next number is one above the largest numeric id that was really loaded. Here 7 gives 8:
// alice is no number, and 9 is turned away for its 512 values before it can count.
TEST_F(SpeakerManagerTest, LoadingNumbersOnAfterTheLargestNumericId) {
    SpeakerManager speakers = manager();
    Speaker wide("9", "Wide", axis(0, 512));
    speakers.initializeKnownSpeakers({known("7", 0), known("alice", 1), wide}, Mode::skip);
    EXPECT_EQ(speakers.speakerIds(), (std::vector<std::string>{"7", "alice"}));
    EXPECT_EQ(log(), (std::vector<std::string>{"Initialized known speaker: 7 with 0 raw embeddings",
                                               "Initialized known speaker: alice with 0 raw embeddings",
                                               "Skipping speaker 9 - invalid embedding size: 512",
                                               "Initialized with 2 known speakers, next ID will be: 8"}));
    EXPECT_EQ(speakers.assignSpeaker(print(2), 5.0f)->id(), "8");
    // Loaded prints stay as they came.
    EXPECT_EQ(speakers.getSpeaker("alice")->name, "Known alice");

    speakers.initializeKnownSpeakers({known("7", 3)}, Mode::skip);
    EXPECT_EQ(speakers.getSpeaker("7")->currentEmbedding, print(0));
    EXPECT_EQ(log()[log().size() - 2], "Speaker 7 is already initialized. Skipping new speaker.");
}

// A load sets the counter from the speakers it brings, not from those already stored, so creation
// has to check each number against the table before using it.
TEST_F(SpeakerManagerTest, CreationStepsPastIdsALoadLeftInTheTable) {
    SpeakerManager speakers = manager();
    speakers.upsertSpeaker(known("3", 5));
    Speaker second = known("2", 1);
    second.rawEmbeddings = history(2, 0, 0);
    speakers.initializeKnownSpeakers({known("1", 0), second}, Mode::merge);
    // The count covers the whole table, 1, 2 and the earlier 3, while the next number comes from
    // the loaded 1 and 2 alone.
    EXPECT_EQ(log().back(), "Initialized with 3 known speakers, next ID will be: 3");
    const auto created = speakers.assignSpeaker(print(2), 5.0f);
    EXPECT_EQ(created->id(), "4");
    EXPECT_EQ(speakers.getSpeaker("3")->name, "Known 3");
    EXPECT_EQ(speakers.assignSpeaker(print(3), 5.0f)->id(), "5");
}

TEST_F(SpeakerManagerTest, ModesMergeOrOverwriteUnlessTheStoredSpeakerIsShielded) {
    SpeakerManager speakers = manager();
    Speaker later = known("1", 1);
    later.name = "Later";
    later.rawEmbeddings = history(1, 0, 0);
    // Both entries share id 1 within one load, so the second is merged into the first: it brings
    // its name, its history entry and 10 + 10 = 20 seconds.
    speakers.initializeKnownSpeakers({known("1", 0), later}, Mode::merge);
    EXPECT_EQ(speakers.getSpeaker("1")->name, "Later");
    EXPECT_EQ(speakers.getSpeaker("1")->duration, 20.0f);
    EXPECT_EQ(speakers.getSpeaker("1")->rawEmbeddings.size(), 1u);

    SpeakerManager guarded = manager();
    guarded.initializeKnownSpeakers({known("1", 0, true)}, Mode::skip);
    guarded.initializeKnownSpeakers({known("1", 1)}, Mode::overwrite, true);
    EXPECT_EQ(guarded.getSpeaker("1")->currentEmbedding, print(0));
    guarded.initializeKnownSpeakers({known("1", 1)}, Mode::merge, true);
    EXPECT_EQ(guarded.getSpeaker("1")->duration, 10.0f);
    // With false the shield is off, and overwriting replaces the speaker as a whole, so the
    // permanent mark goes too.
    guarded.initializeKnownSpeakers({known("1", 1)}, Mode::overwrite, false);
    EXPECT_EQ(guarded.getSpeaker("1")->currentEmbedding, print(1));
    EXPECT_FALSE(guarded.getSpeaker("1")->isPermanent);
    const std::vector<std::string> lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Failed to overwrite Speaker 1 because it is permanent. Skipping"),
              lines.end());
    EXPECT_NE(
        std::find(
            lines.begin(), lines.end(),
            "Failed to merge Speaker 1 into Speaker 1 because the existing speaker is permanent. Skipping"),
        lines.end());
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "Speaker 1 is already initialized. Overwriting old speaker."),
        lines.end());
}

// After a reset that keeps permanent speakers, numbering follows the ones kept: 9 is gone, so 3
// gives 4 and not 10.
TEST_F(SpeakerManagerTest, ResetKeepingPermanentSpeakersNumbersOnAfterThem) {
    SpeakerManager speakers = manager();
    speakers.initializeKnownSpeakers({known("3", 0, true), known("bob", 1, true), known("9", 2)}, Mode::skip);
    speakers.reset(true);
    EXPECT_EQ(speakers.speakerIds(), (std::vector<std::string>{"3", "bob"}));
    EXPECT_EQ(speakers.permanentSpeakerIds(), (std::vector<std::string>{"3", "bob"}));
    EXPECT_EQ(log().back(), "Speaker database reset");
    EXPECT_EQ(speakers.assignSpeaker(print(4), 5.0f)->id(), "4");

    speakers.reset();
    EXPECT_EQ(speakers.speakerCount(), 0u);
    EXPECT_EQ(speakers.assignSpeaker(print(4), 5.0f)->id(), "1");
    // An empty load still sets the counters.
    speakers.initializeKnownSpeakers({}, Mode::skip);
    EXPECT_EQ(speakers.assignSpeaker(print(5), 5.0f)->id(), "2");
}

// The same call treats a vector differently by whether the id is known: a new speaker gets it at
// unit length, an existing one gets it untouched.
TEST_F(SpeakerManagerTest, UpsertsInsertNormalisedAndUpdateAsGiven) {
    SpeakerManager speakers = manager();
    speakers.assignSpeaker(print(0), 5.0f);
    speakers.assignSpeaker(print(1), 5.0f);
    std::vector<float> loud = print(2);
    loud[2] = 4;
    speakers.upsertSpeaker("12", std::nullopt, loud);
    const Speaker inserted = *speakers.getSpeaker("12");
    EXPECT_EQ(inserted.name, "12");
    EXPECT_EQ(inserted.currentEmbedding, print(2));
    EXPECT_EQ(inserted.createdAt, now_);
    // Inserting a numeric id moves the counter past it, here from 3 to 13.
    EXPECT_EQ(speakers.assignSpeaker(print(3), 5.0f)->id(), "13");

    speakers.makeSpeakerPermanent("12");
    now_ = at(5000);
    // Given values replace the stored ones, with exceptions: the missing name keeps 12, the
    // missing date becomes now, and at(1) and the final false leave no trace on createdAt and the
    // permanent mark.
    speakers.upsertSpeaker("12", std::nullopt, loud, 3.0f, history(2, 0, 0), 4, at(1), std::nullopt, false);
    const Speaker updated = *speakers.getSpeaker("12");
    EXPECT_EQ(updated.currentEmbedding, loud);
    EXPECT_EQ(updated.name, "12");
    EXPECT_EQ(updated.duration, 3.0f);
    EXPECT_EQ(updated.updateCount, 4);
    EXPECT_EQ(updated.rawEmbeddings.size(), 2u);
    EXPECT_EQ(updated.createdAt, inserted.createdAt);
    EXPECT_EQ(updated.updatedAt, at(5000));
    EXPECT_TRUE(updated.isPermanent);
    EXPECT_EQ(log().back(), "Updated existing speaker: 12");
}

// Numbers are signed 64-bit, and 9223372036854775807 is the largest. Creation past it is refused,
// where a wrapped counter would give a negative id.
TEST_F(SpeakerManagerTest, TheLargestNumberLeavesNoneForANewSpeaker) {
    SpeakerManager speakers = manager();
    speakers.upsertSpeaker("9223372036854775807", "Last", print(0));
    EXPECT_FALSE(speakers.assignSpeaker(print(1), 5.0f));
    EXPECT_EQ(log().back(), "No speaker number is left for a new speaker");
    EXPECT_EQ(speakers.speakerCount(), 1u);

    SpeakerManager loaded = manager();
    // One below the largest, so exactly one more speaker can be made.
    loaded.initializeKnownSpeakers({known("9223372036854775806", 0)}, Mode::skip);
    EXPECT_EQ(loaded.assignSpeaker(print(1), 5.0f)->id(), "9223372036854775807");
    EXPECT_FALSE(loaded.assignSpeaker(print(2), 5.0f));
}

TEST_F(SpeakerManagerTest, PermanenceShieldsFromRemoval) {
    SpeakerManager speakers = manager();
    speakers.initializeKnownSpeakers({known("1", 0), known("2", 1)}, Mode::skip);
    speakers.makeSpeakerPermanent("1");
    speakers.makeSpeakerPermanent("5");
    speakers.removeSpeaker("1");
    EXPECT_TRUE(speakers.hasSpeaker("1"));
    speakers.removeSpeaker("1", false);
    EXPECT_FALSE(speakers.hasSpeaker("1"));
    speakers.removeSpeaker("1");
    speakers.revokePermanence("1");
    const std::vector<std::string> lines = log();
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 6, lines.end()),
        (std::vector<std::string>{"Marking speaker 1 as permanent.",
                                  "Failed to mark speaker 5 as permanent (speaker not found).",
                                  "Failed to remove speaker: 1 (Speaker is permanent)", "Removing speaker: 1",
                                  "Failed to remove speaker: 1 (Speaker not found)",
                                  "Failed to revoke permanence from speaker 1 (speaker not found)."}));
}

// The clock stands at 1000, so 60 seconds puts the cut-off at 940. An update at exactly 940 is
// kept, one at 939 is not, and the permanent speaker stays despite its date of 10.
TEST_F(SpeakerManagerTest, InactiveSpeakersAreThoseUpdatedBeforeTheCutOff) {
    SpeakerManager speakers = manager();
    Speaker atCutOff = known("1", 0);
    atCutOff.updatedAt = at(940);
    Speaker stale = known("2", 1);
    stale.updatedAt = at(939);
    Speaker stalePermanent = known("3", 2, true);
    stalePermanent.updatedAt = at(10);
    speakers.initializeKnownSpeakers({atCutOff, stale, stalePermanent}, Mode::skip);
    speakers.removeSpeakersInactive(60.0);
    EXPECT_EQ(speakers.speakerIds(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(log().back(), "Removing speaker 2 due to inactivity");
    // Here the cut-off date itself is given. At 941 speaker 1 is too old as well, and false lifts
    // the shield from speaker 3.
    speakers.removeSpeakersInactive(at(941), false);
    EXPECT_EQ(speakers.speakerCount(), 0u);

    speakers.initializeKnownSpeakers({known("1", 0), known("2", 1, true)}, Mode::skip);
    speakers.removeSpeakers([](const Speaker&) { return true; });
    EXPECT_EQ(speakers.speakerIds(), (std::vector<std::string>{"2"}));
    EXPECT_EQ(log().back(), "Removing speaker 1 based on predicate");
}

// When just one of the two is permanent, it is the second id of the pair. With neither permanent
// the pair is b, a; with both it is left out, or reads a, b when the last argument is false.
TEST_F(SpeakerManagerTest, MergeablePairsPointAtThePermanentSpeaker) {
    const auto pairsOf = [this](bool secondPermanent, bool firstPermanent, bool exclude) {
        SpeakerManager speakers = manager();
        speakers.initializeKnownSpeakers({known("a", 0, firstPermanent), known("b", 0, secondPermanent)},
                                         Mode::skip);
        // Turns b slightly away from a, to about 0.07, well inside the 0.5 used for the search.
        speakers.upsertSpeaker("b", std::nullopt, between(0.4f));
        return speakers.findMergeablePairs(0.5f, exclude);
    };
    using Pair = SpeakerManager::MergeablePair;
    EXPECT_EQ(pairsOf(false, false, true), (std::vector<Pair>{{"b", "a"}}));
    EXPECT_EQ(pairsOf(true, false, true), (std::vector<Pair>{{"a", "b"}}));
    EXPECT_EQ(pairsOf(false, true, true), (std::vector<Pair>{{"b", "a"}}));
    EXPECT_TRUE(pairsOf(true, true, true).empty());
    // Each call builds a new manager but writes to the same recorder, so this has to follow the
    // excluded pair directly.
    EXPECT_EQ(log().back(), "findMergeablePairs: Skipping a and b as both are permanent");
    EXPECT_EQ(pairsOf(true, true, false), (std::vector<Pair>{{"a", "b"}}));
}

TEST_F(SpeakerManagerTest, MergingFoldsTheSourceIntoTheDestination) {
    SpeakerManager speakers = manager();
    Speaker source = known("1", 0, true);
    source.rawEmbeddings = history(2, 0, 0);
    speakers.initializeKnownSpeakers({source, known("2", 1)}, Mode::skip);
    // The three calls after this are refused in silence: a speaker onto itself, an unknown
    // destination, and a permanent source under the default shield.
    const std::size_t lines = log().size();
    speakers.mergeSpeaker("1", "1");
    speakers.mergeSpeaker("1", "7");
    speakers.mergeSpeaker("1", "2");
    EXPECT_EQ(speakers.speakerCount(), 2u);
    EXPECT_EQ(log().size(), lines);

    // False lifts the shield from the source. Speaker 2 then has 10 + 10 = 20 seconds and the 2
    // entries that speaker 1 brought.
    speakers.mergeSpeaker("1", "2", "Both", false);
    EXPECT_EQ(speakers.speakerIds(), (std::vector<std::string>{"2"}));
    const Speaker merged = *speakers.getSpeaker("2");
    EXPECT_EQ(merged.name, "Both");
    EXPECT_EQ(merged.duration, 20.0f);
    EXPECT_EQ(merged.rawEmbeddings.size(), 2u);
}

TEST_F(SpeakerManagerTest, ReassigningMovesOneHistoryEntry) {
    SpeakerManager speakers = manager();
    Speaker from = known("1", 0);
    from.rawEmbeddings = history(2, 0, 0);
    speakers.initializeKnownSpeakers({from, known("2", 1)}, Mode::skip);

    EXPECT_FALSE(speakers.reassignSegment(segment(0), "1", "9"));
    EXPECT_FALSE(speakers.reassignSegment(segment(0xcd), "1", "2"));
    // The move onto the same speaker writes nothing, which is why the last three log lines below
    // skip it.
    EXPECT_FALSE(speakers.reassignSegment(segment(0), "1", "1"));
    EXPECT_EQ(speakers.getSpeaker("1")->rawEmbeddings, from.rawEmbeddings);
    EXPECT_TRUE(speakers.getSpeaker("2")->rawEmbeddings.empty());

    EXPECT_TRUE(speakers.reassignSegment(segment(1), "1", "2"));
    EXPECT_EQ(speakers.getSpeaker("1")->rawEmbeddings.size(), 1u);
    EXPECT_EQ(speakers.getSpeaker("2")->rawEmbeddings.back().segmentId(), segment(1));
    EXPECT_EQ(speakers.getSpeaker("2")->currentEmbedding, print(1));
    const std::vector<std::string> lines = log();
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 3, lines.end()),
        (std::vector<std::string>{"One or both speakers not found: from=1, to=9",
                                  "Segment 00000000-0000-0000-0000-0000000000CD not found in speaker 1",
                                  "Reassigned segment 00000000-0000-0000-0000-000000000001 from 1 to 2"}));
}

// Ids are sorted as text, so 10 comes before 2, and getCurrentSpeakerNames gives these ids and not
// names such as Known 10.
TEST_F(SpeakerManagerTest, IdsAreInTextOrderAndStatsAverageTheUpdateCounts) {
    SpeakerManager speakers = manager();
    EXPECT_EQ(speakers.getGlobalSpeakerStats().totalSpeakers, 0);
    Speaker busy = known("10", 0);
    busy.updateCount = 30;
    busy.rawEmbeddings = history(1, 0, 0);
    Speaker quiet = known("2", 1);
    quiet.updateCount = 2;
    quiet.duration = 2.25f;
    speakers.initializeKnownSpeakers({busy, quiet, known("1", 2)}, Mode::skip);
    EXPECT_EQ(speakers.speakerIds(), (std::vector<std::string>{"1", "10", "2"}));
    EXPECT_EQ(speakers.getCurrentSpeakerNames(), speakers.speakerIds());
    speakers.removeSpeaker("1", false);

    const auto stats = speakers.getGlobalSpeakerStats();
    EXPECT_EQ(stats.totalSpeakers, 2);
    EXPECT_EQ(stats.totalDuration, 12.25f);
    // The mean update count is (30 + 2) / 2 = 16. The log shows a tenth of it, 1.60, while the
    // returned value is capped at 1. The duration of 12.25 lies exactly between two decimals and
    // prints as 12.2, rounded to the even digit.
    EXPECT_EQ(stats.averageConfidence, 1.0f);
    EXPECT_EQ(stats.speakersWithHistory, 1);
    EXPECT_EQ(log().back(),
              "Global stats - Speakers: 2, Duration: 12.2s, Avg confidence: 1.60, With history: 1");
}

} // namespace
} // namespace sonqua
