/*
 * Puts meetings, segments, speaker turns and notes into the fixture's store and checks what its
 * reads hand back, field by field and in which order. One whole meeting, several at once and a
 * part by time range are held to the same rows, so a change to one of these queries must keep the
 * others in step. The single writes, such as renaming, swapping an audio file or attaching event
 * notes, are tried with missing ids and outdated values as well. Raw SQL serves to look at stored
 * rows and to damage them.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Model/DecodingError.h"
#include "Core/Store/DatabaseError.h"
#include "Core/Store/Records.h"
#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"

namespace tamsel {
namespace {

using testing::indexTexts;
using testing::newMeeting;
using testing::newSegment;
using Channel = Segment::Channel;

class StoreMeetingsTests : public testing::StoreTest {};

// A meeting without saved notes still reads with a notes value: empty text, revision 0 and a
// default enhancement. An unknown id gives nullopt rather than an error.
TEST_F(StoreMeetingsTests, AWholeMeetingComesInOneReadWithOrderedTranscriptAndDefaultNotes) {
    EXPECT_EQ(store_.meeting(platform::UUID::random()), std::nullopt);

    Meeting meeting = insertedMeeting();
    auto whole = store_.meeting(meeting.id);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->meeting, meeting);
    EXPECT_TRUE(whole->segments.empty());
    EXPECT_EQ(whole->notes, (MeetingNotes{meeting.id, "", 0, MeetingNotes::Enhancement(), std::nullopt}));

    Segment late = newSegment(meeting.id, Channel::others, 900, 950, "later");
    Segment early = newSegment(meeting.id, Channel::you, 100, 200, "first");
    // The batch lists 900 before 100 and holds an others segment although the call names the you
    // channel; the read must still give 100 first. The turns below are stored in reverse in the
    // same way.
    store_.commitSegments({late, early}, Channel::you, 1000);
    store_.replaceSpeakerTurns({{1, 500, 600}, {0, 0, 400}}, meeting.id);
    EXPECT_EQ(store_.saveUserNotes("one", meeting.id), 1);
    EXPECT_EQ(store_.saveUserNotes("two", meeting.id), 2);

    whole = store_.meeting(meeting.id);
    EXPECT_EQ(whole->segments, (std::vector<Segment>{early, late}));
    EXPECT_EQ(whole->speakerTurns, (std::vector<SpeakerTurn>{{0, 0, 400}, {1, 500, 600}}));
    EXPECT_EQ(whole->notes.userNotes, "two");
    EXPECT_EQ(whole->notes.revision, 2);

    // Several at once read as each alone, in the order asked, without the ids of no meeting.
    const Meeting bare = insertedMeeting("Bare");
    // The random id is dropped without leaving a gap: three ids give two meetings, with bare first
    // because it was asked for first.
    EXPECT_EQ(store_.wholeMeetings({bare.id, platform::UUID::random(), meeting.id}),
              (std::vector<Store::WholeMeeting>{*store_.meeting(bare.id), *whole}));
    EXPECT_TRUE(store_.wholeMeetings({}).empty());
}

TEST_F(StoreMeetingsTests, SegmentsComeByStartWithEqualStartsInTheOrderStoredAsSQLSortsThem) {
    Meeting meeting = insertedMeeting();
    Meeting other = insertedMeeting("Other call");
    // Stored out of order over several commits, between another meeting's, with starts shared within a
    // commit and across channels; every field and the words must read as they were stored.
    std::vector<Segment> stored;
    const std::vector<std::int64_t> starts{900, 100, 500, 100, 500, 0, 900, 100, 2'000, 500};
    for (std::size_t commit = 0; commit < 3; ++commit) {
        for (Channel channel : {Channel::you, Channel::others}) {
            std::vector<Segment> batch;
            // Each commit takes every third start: commit 0 gets indexes 0, 3, 6 and 9, that is
            // 900, 100, 900 and 500; commit 1 gets 100, 500 and 100; commit 2 gets 500, 0 and
            // 2'000. Both channels store the same starts, which makes twenty segments.
            for (std::size_t index = commit; index < starts.size(); index += 3) {
                // Later rows end sooner, so that an order by start and end is not the rows' order.
                const auto row = static_cast<std::int64_t>(stored.size() + batch.size());
                // Row 0 runs from 900 to 1'400 and row 2 from 900 to 1'380, so breaking ties by
                // end would put row 2 first and fail. Row 19 still lasts 310 ms, so no segment
                // ends before it starts.
                Segment segment =
                    newSegment(meeting.id, channel, starts[index], starts[index] + 500 - 10 * row,
                               "segment " + std::to_string(row));
                segment.words.push_back(Word{"caf\u00E9 \"2\"", starts[index] + 10, starts[index] + 40});
                batch.push_back(segment);
            }
            store_.commitSegments(batch, channel, 3'000);
            stored.insert(stored.end(), batch.begin(), batch.end());
            store_.commitSegments({newSegment(other.id, channel, 100, 200, "elsewhere")}, channel, 3'000);
        }
    }
    std::vector<Segment> expected = stored;
    // The sort must be stable: equal starts keep the order they were stored in, which is the order
    // of their rowids. An unstable sort could swap them and make the expectation itself wrong.
    std::stable_sort(expected.begin(), expected.end(), [](const Segment& first, const Segment& second) {
        return first.startMs < second.startMs;
    });

    const std::vector<Segment> read = store_.meeting(meeting.id)->segments;
    EXPECT_EQ(read, expected);
    store_.read([&](Database& database) {
        EXPECT_EQ(read, testing::storedSegments(database, "WHERE meeting_id = ? ORDER BY start_ms, rowid",
                                                {meeting.id}));
    });
    EXPECT_EQ(store_.meeting(other.id)->segments.size(), 6U);
    EXPECT_EQ(store_.wholeMeetings({meeting.id, other.id}).front().segments, expected);
    EXPECT_EQ(store_.meetingPart(meeting.id, 0, 3'000, 0)->whole.segments, expected);
}

// A part's turns are those near its segments however long a turn is, a turn written backwards included,
// though they are read by their starts.
TEST_F(StoreMeetingsTests, APartHasTheTurnsNearItsSegmentsHoweverLongOrBackwardsTheyAre) {
    Meeting meeting = insertedMeeting();
    Segment heard = newSegment(meeting.id, Channel::you, 100'000, 101'000, "heard");
    heard.words.push_back(Word{"heard", 100'200, 100'800});
    store_.commitSegments({newSegment(meeting.id, Channel::you, 10'000, 11'000, "before"), heard,
                           newSegment(meeting.id, Channel::you, 400'000, 401'000, "after")},
                          Channel::you, 500'000);
    // The range is 100'000 to 101'000 with a margin of 5'000. The first turn spans it, the second
    // starts at 104'000, inside the margin, and the third is written from 450'000 back to 100'500,
    // so its end lies in the segment. The turns at 150'000 and 300'000 stay out. This list is in
    // order of start, as the part must return it, while the store gets the turns shuffled.
    const std::vector<SpeakerTurn> near{{0, 0, 200'000}, {1, 104'000, 110'000}, {1, 450'000, 100'500}};
    store_.replaceSpeakerTurns({near[2], {2, 150'000, 160'000}, near[0], {0, 300'000, 301'000}, near[1]},
                               meeting.id);

    const std::optional<Store::MeetingPart> part = store_.meetingPart(meeting.id, 100'000, 101'000, 5'000);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->whole.segments, std::vector<Segment>{heard});
    EXPECT_EQ(part->whole.speakerTurns, near);
}

// A segment row that is not what the store writes fails the whole read with the column named, wherever
// the row lies among the meeting's.
TEST_F(StoreMeetingsTests, AMistypedSegmentColumnFailsTheReadNamingTheColumn) {
    struct Case {
        std::string change;
        std::string error;
    };
    // Each change gives one column a type or length that the reader rejects. SQLite does not
    // convert these values to fit: 'late' stays text and 2.5 stays a real number even in an
    // integer column.
    const std::vector<Case> cases{
        {"UPDATE segment SET start_ms = 'late' WHERE rowid = ?",
         R"(expected an integer in column "start_ms")"},
        {"UPDATE segment SET end_ms = 2.5 WHERE rowid = ?", R"(expected an integer in column "end_ms")"},
        {"UPDATE segment SET channel = X'00' WHERE rowid = ?", R"(expected text in column "channel")"},
        {"UPDATE segment SET id = X'0102' WHERE rowid = ?", R"(expected 16 bytes in column "id")"},
    };
    for (const Case& broken : cases) {
        for (const std::int64_t row : {1, 2, 3}) {
            // Emptying the table first means that the lowest rowid below belongs to the meeting
            // inserted in this pass. Its three rows follow each other, so row 2 is first + 1.
            store_.write([](Database& database) { database.execute("DELETE FROM segment"); });
            Meeting meeting = insertedMeeting();
            store_.commitSegments({newSegment(meeting.id, Channel::you, 0, 10, "a"),
                                   newSegment(meeting.id, Channel::you, 20, 30, "b"),
                                   newSegment(meeting.id, Channel::you, 40, 50, "c")},
                                  Channel::you, 100);
            store_.write([&](Database& database) {
                const std::int64_t first =
                    database.fetchOne("SELECT min(rowid) AS first FROM segment")->integer("first");
                database.execute(broken.change, {first + row - 1});
            });
            std::string error;
            try {
                store_.meeting(meeting.id);
            } catch (const DecodingError& failure) {
                error = failure.description();
            }
            EXPECT_EQ(error, broken.error) << broken.change << " on row " << row;
        }
    }
}

TEST_F(StoreMeetingsTests, NotesOfAMissingMeetingAreRefusedAndInsertingAnIdTwiceFails) {
    EXPECT_THROW(store_.saveUserNotes("x", platform::UUID::random()), DatabaseError);
    EXPECT_EQ(count("meeting_notes"), 0);

    Meeting meeting = insertedMeeting();
    Meeting again = meeting;
    again.title = "Other";
    EXPECT_THROW(store_.insert(again), DatabaseError);
    EXPECT_EQ(store_.meetingRecord(meeting.id), meeting);
}

// Comparing the full list of index rows shows that the old text was replaced rather than a second
// row added. The count at the end shows that renaming an unknown id creates no meeting.
TEST_F(StoreMeetingsTests, RenamingRewritesTheTitleIndexRowAndIgnoresMissingMeetings) {
    Meeting meeting = insertedMeeting("Untitled call", {"Ann", "Bo"});
    store_.renameMeeting(meeting.id, "Budget review");
    store_.renameMeeting(platform::UUID::random(), "Nobody");
    store_.read([&](Database& database) {
        EXPECT_EQ(indexTexts(database, "title", meeting.id),
                  std::vector<std::string>{"Budget review\nAnn, Bo"});
    });
    EXPECT_EQ(store_.meetingRecord(meeting.id)->title, "Budget review");
    EXPECT_EQ(count("meeting"), 1);
}

TEST_F(StoreMeetingsTests, AudioIsSwappedOnlyWhileTheRowNamesTheOldFileAndDeletionReturnsTheCurrentOnes) {
    Meeting meeting = insertedMeeting();
    const std::filesystem::path compressed = "/data/Meetings/compressed-you.m4a";

    // The swap compares before it writes: the old path must be the one the row names for that very
    // channel. Of these five calls the third alone qualifies; the fourth repeats it and fails
    // because the row already names the compressed file.
    EXPECT_FALSE(store_.replaceAudioURL(meeting.id, Channel::you, "/data/Meetings/other.wav", compressed));
    EXPECT_FALSE(store_.replaceAudioURL(meeting.id, Channel::others, meeting.you.audioURL, compressed));
    EXPECT_TRUE(store_.replaceAudioURL(meeting.id, Channel::you, meeting.you.audioURL, compressed));
    EXPECT_FALSE(store_.replaceAudioURL(meeting.id, Channel::you, meeting.you.audioURL, compressed));
    EXPECT_FALSE(store_.replaceAudioURL(platform::UUID::random(), Channel::you, compressed, "/x.m4a"));

    Meeting expected = meeting;
    expected.you.audioURL = compressed;
    EXPECT_EQ(store_.meetingRecord(meeting.id), expected);

    EXPECT_EQ(store_.deleteMeeting(meeting.id), (MeetingAudioFiles{compressed, meeting.others.audioURL}));
    EXPECT_EQ(store_.deleteMeeting(meeting.id), std::nullopt);
    EXPECT_EQ(store_.meetingRecord(meeting.id), std::nullopt);
}

TEST_F(StoreMeetingsTests, UpdateAndStateListsFollowTheStoredStates) {
    Meeting recording = insertedMeeting("A");
    Meeting processing = insertedMeeting("B");
    processing.state = Meeting::State::processing;
    processing.endedAt = platform::Date::fromMillisecondsSince1970(1'700'000'100'000);
    // An update leaves the stored title alone, as the last check shows; a new title goes through
    // renameMeeting instead.
    processing.title = "not written";
    store_.update(processing);
    Meeting ready = insertedMeeting("C");
    ready.state = Meeting::State::ready;
    store_.update(ready);

    auto ids = [](const std::vector<Meeting>& meetings) {
        std::set<platform::UUID> result;
        for (const Meeting& meeting : meetings) {
            result.insert(meeting.id);
        }
        return result;
    };
    using State = Meeting::State;
    EXPECT_EQ(ids(store_.meetings({State::recording, State::processing})),
              (std::set<platform::UUID>{recording.id, processing.id}));
    EXPECT_EQ(ids(store_.meetings({State::ready, State::failed})), (std::set<platform::UUID>{ready.id}));
    EXPECT_TRUE(store_.meetings({}).empty());
    EXPECT_EQ(store_.meetingRecord(processing.id)->title, "B");
}

// eventNotes gives an empty string both for an event without a row and for one saved empty, so the
// row count tells them apart: event-1, saved twice, is one row and event-2 the other.
TEST_F(StoreMeetingsTests, EventNotesAreEmptyUntilSavedAndAnEmptySaveStillKeepsARow) {
    EXPECT_EQ(store_.eventNotes("event-1"), "");
    store_.saveEventNotes("agenda", "event-1");
    store_.saveEventNotes("agenda v2", "event-1");
    EXPECT_EQ(store_.eventNotes("event-1"), "agenda v2");
    store_.saveEventNotes("", "event-2");
    EXPECT_EQ(store_.eventNotes("event-2"), "");
    EXPECT_EQ(count("event_notes"), 2);

    Meeting meeting = insertedMeeting();
    // Attaching moves the notes: the text saved for the event becomes the meeting's, and the event
    // reads empty afterwards.
    store_.attachMeeting(meeting.id, "event-1", {"Ann"});
    auto whole = store_.meeting(meeting.id);
    EXPECT_EQ(whole->meeting.calendarEventID, "event-1");
    EXPECT_EQ(whole->meeting.attendees, std::vector<std::string>{"Ann"});
    EXPECT_EQ(whole->notes.userNotes, "agenda v2");
    EXPECT_EQ(store_.eventNotes("event-1"), "");
}

} // namespace
} // namespace tamsel
