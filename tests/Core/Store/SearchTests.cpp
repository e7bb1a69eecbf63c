/*
 * Checks the store's read side: full-text search, the meeting list rows and the ranked lookup of
 * meetings for a question. The tests fill a store through the fixture's helpers, which give each
 * meeting a fixed start time and lay its segments end to end, and then compare ids or whole rows
 * with what the store returns. Each test reads back what it wrote itself, so counts and limits can
 * be exact. Raw SQL is used where the public calls would not produce the wanted state, such as
 * malformed columns or an emptied index.
 */
#include "Core/Store/Search.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Core/Store/DatabaseError.h"
#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"

namespace tamsel {
namespace {

using testing::at;
using testing::newDictation;
using testing::newMeeting;
using testing::newSegment;
using Channel = Segment::Channel;
using Snapshot = MeetingLifecycleSnapshot;

// Adds builders and readers on top of the shared store fixture, whose store_ and folder_ the tests
// use directly.
class SearchTests : public testing::StoreTest {
protected:
    // Stores a meeting with a chosen start time and state and returns the same value, so a test
    // can compare ids and times with what it inserted.
    Meeting meetingAt(std::int64_t seconds, std::string title = "Untitled call",
                      Meeting::State state = Meeting::State::ready, std::vector<std::string> attendees = {}) {
        Meeting meeting = newMeeting(std::move(title), std::move(attendees));
        meeting.startedAt = at(seconds);
        meeting.state = state;
        store_.insert(meeting);
        return meeting;
    }

    // Gives each text its own 10 ms segment, one after the other. Two texts from 0 become 0-10 and
    // 10-20, and startMs ends at 20, the end of the last segment, which is then handed to the
    // commit.
    void addSegments(const Meeting& meeting, const std::vector<std::string>& texts,
                     std::int64_t startMs = 0) {
        std::vector<Segment> segments;
        for (const std::string& text : texts) {
            segments.push_back(newSegment(meeting.id, Channel::you, startMs, startMs + 10, text));
            startMs += 10;
        }
        store_.commitSegments(segments, Channel::you, startMs);
    }

    // Collects into a set, so these comparisons ignore ranking, and two hits for one document
    // would go unnoticed here. Tests that care about either look at the hit list itself.
    std::set<platform::UUID> hitIDs(std::string_view query) {
        std::set<platform::UUID> ids;
        for (const SearchHit& hit : store_.search(query)) {
            ids.insert(hit.id);
        }
        return ids;
    }

    // The size check does not stop the test, so at(0) is used for the access: with no rows it
    // throws instead of reading past the end.
    MeetingRow onlyRow() {
        auto rows = store_.meetingRows(10, std::nullopt, std::nullopt);
        EXPECT_EQ(rows.size(), 1u);
        return rows.at(0);
    }
};

TEST_F(SearchTests, QueriesWithoutSearchWordsRunNoSQL) {
    // A connection without any table would fail any query it ran.
    Database empty(folder_.path() / "empty.sqlite", DatabaseConfiguration{});
    // The first two hold only very common words or single letters, the others only punctuation or
    // nothing. None leaves a word to look up, so the result is empty without touching the
    // database.
    for (std::string_view query : {"what is it", "x y z", "  ...  ", ""}) {
        EXPECT_TRUE(Search::search(empty, query).empty()) << query;
    }
    // The counterpart that gives the loop above its meaning: one real word does reach the
    // database, and the missing table makes it throw.
    EXPECT_THROW(Search::search(empty, "budget"), DatabaseError);
}

TEST_F(SearchTests, EveryWordMustOccurSomewhereInTheDocumentAsAPrefix) {
    Meeting both = meetingAt(0, "Budget planning");
    addSegments(both, {"we reviewed the numbers"});
    Meeting budgetOnly = meetingAt(1, "budget");
    addSegments(budgetOnly, {"nothing else"});
    Dictation dictation = newDictation("review of the budget");
    store_.insert(dictation);

    // The first meeting has "Budget" in its title and "reviewed" in a segment, so the words may
    // come from different parts of one document. "review" matches "reviewed" as a prefix, and case
    // does not matter.
    EXPECT_EQ(hitIDs("Budget review"), (std::set<platform::UUID>{both.id, dictation.id}));
    EXPECT_EQ(hitIDs("budget"), (std::set<platform::UUID>{both.id, budgetOnly.id, dictation.id}));
    // Only the first six words count.
    EXPECT_EQ(hitIDs("budget review numbers planning reviewed we missingword"),
              (std::set<platform::UUID>{both.id}));

    auto hits = store_.search("review budget");
    auto dictationHit = std::ranges::find(hits, dictation.id, &SearchHit::id);
    ASSERT_NE(dictationHit, hits.end());
    EXPECT_EQ(dictationHit->kind, SearchHit::Kind::dictation);
}

// The title row and all three segments contain the word, yet the meeting must appear once. The
// short title row wins over the long segments, and its text is the title and the attendee joined
// on a single line.
TEST_F(SearchTests, ADocumentGivesOneHitFromItsBestRowOnOneLine) {
    Meeting meeting = meetingAt(0, "Budget", Meeting::State::ready, {"Ann"});
    addSegments(meeting, {"the budget came up again during the long discussion of the quarter plan",
                          "another long sentence that mentions the budget once more in passing today",
                          "and a third budget mention hidden inside a rather long transcript segment"});
    auto hits = store_.search("budget");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], (SearchHit{SearchHit::Kind::meeting, meeting.id, "Budget Ann"}));
}

// Two separate limits are at work: one on the documents returned and one on the index rows looked
// at before rows are grouped into documents. The first half reaches the document limit, the second
// the row limit.
TEST_F(SearchTests, HitsStopAtFiftyDocumentsAndIndexRowsAtFiveHundred) {
    std::set<platform::UUID> strong;
    for (int index = 0; index < 55; ++index) {
        Dictation dictation = newDictation("budget budget");
        store_.insert(dictation);
        strong.insert(dictation.id);
    }
    // These five mention the word once in a long text, so they rank below the 55 short ones. With
    // 60 matches and room for 50, none of them may show up.
    for (int index = 0; index < 5; ++index) {
        store_.insert(
            newDictation("budget, said somebody in a long and winding sentence about many other things"));
    }
    std::set<platform::UUID> found = hitIDs("budget");
    EXPECT_EQ(found.size(), 50u);
    // std::ranges::includes needs both ranges sorted, which the two sets guarantee.
    EXPECT_TRUE(std::ranges::includes(strong, found));

    // 510 better rows of three meetings hide every other document further down.
    store_.write([](Database& database) { database.execute("DELETE FROM dictation"); });
    // Both the dictations and the index are emptied, so that the 60 earlier documents cannot take
    // part in the second half.
    store_.write([](Database& database) { database.execute("DELETE FROM search_index"); });
    store_.insert(
        newDictation("budget, said somebody in a long and winding sentence about many other things"));
    std::set<platform::UUID> meetings;
    for (int index = 0; index < 3; ++index) {
        Meeting meeting = meetingAt(index, "Call");
        // Three meetings with 170 matching segments each give 510 rows, more than the 500
        // considered. The single weaker dictation lies behind them and is cut off, although three
        // documents are far below the limit of 50.
        addSegments(meeting, std::vector<std::string>(170, "budget budget budget"));
        meetings.insert(meeting.id);
    }
    EXPECT_EQ(hitIDs("budget"), meetings);
}

// The window includes its start and excludes its end: from 10 to 20 returns the meeting at 10 but
// not the one at 20. Rows are ordered by start time, latest first, and the limit applies after the
// window.
TEST_F(SearchTests, MeetingRowsAreNewestFirstInAHalfOpenWindow) {
    Meeting first = meetingAt(0);
    Meeting second = meetingAt(10);
    Meeting third = meetingAt(20);
    auto ids = [](const std::vector<MeetingRow>& rows) {
        std::vector<platform::UUID> result;
        for (const MeetingRow& row : rows) {
            result.push_back(row.id);
        }
        return result;
    };
    using IDs = std::vector<platform::UUID>;
    EXPECT_EQ(ids(store_.meetingRows(10, std::nullopt, std::nullopt)), (IDs{third.id, second.id, first.id}));
    EXPECT_EQ(ids(store_.meetingRows(2, std::nullopt, std::nullopt)), (IDs{third.id, second.id}));
    EXPECT_EQ(ids(store_.meetingRows(10, at(10), std::nullopt)), (IDs{third.id, second.id}));
    EXPECT_EQ(ids(store_.meetingRows(10, std::nullopt, at(10))), (IDs{first.id}));
    EXPECT_EQ(ids(store_.meetingRows(10, at(10), at(20))), (IDs{second.id}));

    // Meetings stored after later ones, but started earlier, still take their place.
    Meeting newest = meetingAt(30);
    Meeting earlier = meetingAt(15);
    // Only its place matters, so the result is dropped. The start times now run 30, 20, 15, 10, 5,
    // 0, which differs from the order of insertion.
    meetingAt(5);
    EXPECT_EQ(ids(store_.meetingRows(3, std::nullopt, std::nullopt)), (IDs{newest.id, third.id, earlier.id}));
    EXPECT_EQ(ids(store_.meetingRows(2, at(12), std::nullopt)), (IDs{newest.id, third.id}));
    EXPECT_EQ(ids(store_.meetingRows(10, std::nullopt, std::nullopt)).back(), first.id);
    // The end at 20 drops 30 and 20, and the limit of two then keeps 15 and 10.
    EXPECT_EQ(ids(store_.meetingRows(2, std::nullopt, at(20))), (IDs{earlier.id, second.id}));
    EXPECT_EQ(store_.meetingRows(10, std::nullopt, std::nullopt).size(), 6u);
    EXPECT_TRUE(store_.meetingRows(0, std::nullopt, std::nullopt).empty());
}

TEST_F(SearchTests, ThePreviewIsTheNotesGistElseTheEarliestSegment) {
    // Absent notes mean that none were ever saved, which differs from saving an empty text. Both
    // must fall back to the transcript.
    struct Case {
        std::optional<std::string> notes;
        bool segments;
        std::optional<std::string> preview;
    };
    // Heading and list markers are removed and runs of whitespace, including line breaks, shrink
    // to one space. Notes such as "#\n-" have nothing left after that and count as empty. The last
    // case does the same with a bullet character, a no-break space and an ideographic space.
    const std::vector<Case> cases{
        {std::nullopt, false, std::nullopt},
        {std::nullopt, true, "first words"},
        {"", true, "first words"},
        {"#\n-", true, "first words"},
        {"# Plan\n- ship it\n\n* call vendor", true, "Plan ship it call vendor"},
        {"\u2022\u00A0bullet\u3000 \n\t-\t#  two  ", false, "bullet two"},
    };
    for (const Case& c : cases) {
        Meeting meeting = meetingAt(0);
        if (c.notes) {
            store_.saveUserNotes(*c.notes, meeting.id);
        }
        if (c.segments) {
            // The later segment comes first in the list and the earlier one belongs to the other
            // channel. The preview must therefore go by start time, 300 before 700, and not by
            // storage order or channel.
            store_.commitSegments({newSegment(meeting.id, Channel::you, 700, 800, "later words"),
                                   newSegment(meeting.id, Channel::others, 300, 400, "first words")},
                                  Channel::you, 800);
        }
        EXPECT_EQ(onlyRow().preview, c.preview) << c.notes.value_or("(no notes)");
        // onlyRow expects a single meeting, so each case has to clear away its own.
        store_.deleteMeeting(meeting.id);
    }
}

// Walks one meeting through the enhancement phases in order; each step relies on the notes
// revision left by the one before.
TEST_F(SearchTests, RowsCarryTheLifecycleOfTheMeetingAndItsNotes) {
    Meeting meeting = meetingAt(0, "Sync", Meeting::State::processing, {"Ann", "Bo"});
    meeting.endedAt = at(60);
    store_.update(meeting);
    store_.setTranscriptionError("model missing", meeting.id, std::nullopt);

    MeetingRow row = onlyRow();
    EXPECT_EQ(row.title, "Sync");
    EXPECT_EQ(row.startedAt, meeting.startedAt);
    EXPECT_EQ(row.endedAt, at(60));
    EXPECT_EQ(row.attendees, (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(row.lifecycle,
              (Snapshot{meeting.id, Meeting::State::processing, "model missing", Snapshot::None{}, false}));

    // Reads the row again on each call, so every check sees what the store holds at that point.
    auto phase = [&] { return onlyRow().lifecycle.enhancement; };
    store_.saveUserNotes("notes", meeting.id);
    EXPECT_EQ(phase(), Snapshot::EnhancementPhase(Snapshot::None{}));
    // The first save brought the notes to revision 1, and the request must name that revision to
    // be accepted.
    ASSERT_TRUE(store_.markEnhancementPending(meeting.id, 1));
    EXPECT_EQ(phase(), Snapshot::EnhancementPhase(Snapshot::Pending{}));
    store_.completeEnhancement("# Done", std::nullopt, meeting.id, 1);
    EXPECT_EQ(phase(), Snapshot::EnhancementPhase(Snapshot::Current{}));
    EXPECT_TRUE(onlyRow().lifecycle.hasEnhancedNotes);
    // The second save moves the notes to revision 2 while the enhanced text still belongs to
    // revision 1, so the phase turns stale.
    store_.saveUserNotes("notes again", meeting.id);
    EXPECT_EQ(phase(), Snapshot::EnhancementPhase(Snapshot::Stale{}));
    ASSERT_TRUE(store_.markEnhancementPending(meeting.id, 2));
    // The failure is given as its stored code and must read back as the typed TooLong value.
    store_.failEnhancement("too-long", meeting.id, 2);
    EXPECT_EQ(phase(), Snapshot::EnhancementPhase(Snapshot::Failed{
                           MeetingNotes::EnhancementFailure(MeetingNotes::EnhancementFailure::TooLong{})}));
    // A failed renewal does not take away the enhanced notes from the earlier run.
    EXPECT_TRUE(onlyRow().lifecycle.hasEnhancedNotes);

    // Malformed stored values never fail the row.
    store_.write([&](Database& database) {
        // State names are matched exactly: "Ready" with a capital is unknown and reads as failed.
        // Attendees that cannot be parsed become an empty list, and an unknown enhancement state
        // becomes None.
        database.execute("UPDATE meeting SET attendees = 'not json', state = 'Ready' WHERE id = ?",
                         {meeting.id});
        database.execute("UPDATE meeting_notes SET enhancement_state = 'odd'");
    });
    row = onlyRow();
    EXPECT_TRUE(row.attendees.empty());
    EXPECT_EQ(row.lifecycle.state, Meeting::State::failed);
    EXPECT_EQ(row.lifecycle.enhancement, Snapshot::EnhancementPhase(Snapshot::None{}));
}

// The default snapshot carries the row's own id, no error and no enhanced notes.
TEST(MeetingRowTests, ARowWithoutLifecycleCountsAsReady) {
    platform::UUID id = platform::UUID::random();
    MeetingRow row =
        MeetingRow::make(id, "Live", "zoom.us", at(0), std::nullopt, std::nullopt, std::nullopt, {});
    EXPECT_EQ(row.lifecycle, (Snapshot{id, Meeting::State::ready, std::nullopt, Snapshot::None{}, false}));
}

TEST_F(SearchTests, AskCandidatesAreReadyMeetingsBestFirstWithALiteralTitleFilter) {
    Meeting percent = meetingAt(0, "50% budget");
    Meeting digit = meetingAt(1, "505 budget");
    Meeting underscore = meetingAt(2, "q_3 budget");
    Meeting letter = meetingAt(3, "qx3 budget");
    Meeting backslash = meetingAt(4, "a\\b budget");
    // Matches the word like the others but is not ready, so its id is missing from every expected
    // set below.
    meetingAt(5, "budget still recording", Meeting::State::recording);

    // Returns a set because these checks are about which meetings pass the filter; their order is
    // checked at the end.
    auto ask = [&](std::string_view match, std::optional<std::string> title,
                   std::optional<platform::Date> after = std::nullopt) {
        auto ids = store_.askMeetingIDs(match, after, std::nullopt, std::move(title));
        return std::set<platform::UUID>(ids.begin(), ids.end());
    };
    using IDs = std::set<platform::UUID>;
    // As a wildcard, the percent sign would also let "505 budget" through, and the underscore in
    // the next check "qx3 budget". The backslash check also shows that the title filter ignores
    // case.
    EXPECT_EQ(ask("budget*", "50%"), (IDs{percent.id}));
    EXPECT_EQ(ask("budget*", "q_3"), (IDs{underscore.id}));
    EXPECT_EQ(ask("budget*", "A\\B"), (IDs{backslash.id}));
    // An empty title filters nothing, just like an absent one, whereas an empty match expression
    // finds nothing at all.
    EXPECT_EQ(ask("budget*", ""), (IDs{percent.id, digit.id, underscore.id, letter.id, backslash.id}));
    EXPECT_EQ(ask("budget*", std::nullopt, at(3)), (IDs{letter.id, backslash.id}));
    EXPECT_TRUE(ask("", std::nullopt).empty());
    EXPECT_TRUE(ask("missing*", std::nullopt).empty());
    // Text that is no expression of search words cannot reach the index as an operator.
    EXPECT_EQ(ask("\"budget OR kind:x NEAR(", "50%"), (IDs{percent.id}));

    Meeting best = meetingAt(6, "Budget");
    addSegments(best, {"budget budget budget"});
    auto ranked = store_.askMeetingIDs("budget*", std::nullopt, std::nullopt, std::nullopt);
    // Six ready meetings match by now, the five above and this one, so five is the limit on the
    // result. The meeting with the shortest title and a segment full of the word must come first.
    ASSERT_EQ(ranked.size(), 5u);
    EXPECT_EQ(ranked.front(), best.id);
}

} // namespace
} // namespace tamsel
