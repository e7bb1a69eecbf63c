/*
 * Checks that model values survive the trip into SQLite rows and back, and that each write through
 * Records touches only the rows and columns it should. The fixture opens a store in a temporary
 * folder; tests write in one store_.write and compare in a later store_.read, so they see what was
 * really stored. Raw SQL sets up rows with values that Records would not produce, to pin down
 * which of them fall back to a default and which throw DecodingError. The parsing of word lists
 * needs no store and is tested on plain strings.
 */
#include "Core/Store/Records.h"

#include <gtest/gtest.h>

#include <limits>

#include "Core/Model/DecodingError.h"
#include "Core/Store/DatabaseError.h"
#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using testing::newDictation;
using testing::newMeeting;
using testing::rowCount;
using testing::TemporaryDirectory;
using Enhancement = MeetingNotes::Enhancement;

// GoogleTest builds a new fixture object for each test, so a test starts with its own store and
// can count the rows of a whole table.
class RecordsTests : public ::testing::Test {
protected:
    RecordsTests() : store_(folder_.path() / "data") {}

    // Returns the value as it was built, not as stored, so a test can compare it with what
    // readMeeting gives.
    Meeting insertedMeeting(std::string title = "Untitled call") {
        Meeting meeting = newMeeting(std::move(title));
        store_.write([&](Database& database) { Records::insertMeeting(meeting, database); });
        return meeting;
    }

    // The id must belong to a stored meeting, since the fetched row is dereferenced without a
    // check.
    Meeting readMeeting(const platform::UUID& id) {
        return store_.read([&](Database& database) {
            return Records::meeting(*database.fetchOne("SELECT * FROM meeting WHERE id = ?", {id}));
        });
    }

    // Nullopt means that the meeting has no row in meeting_notes, which is not the same as a row
    // with empty notes. The lambda names its return type because its two return statements have
    // different types.
    std::optional<MeetingNotes> readNotes(const platform::UUID& id) {
        return store_.read([&](Database& database) -> std::optional<MeetingNotes> {
            auto row = database.fetchOne("SELECT * FROM meeting_notes WHERE meeting_id = ?", {id});
            if (!row) {
                return std::nullopt;
            }
            return Records::meetingNotes(*row);
        });
    }

    // Runs SQL past Records, for states the model's types cannot express, such as a meeting whose
    // state is 'Ready'.
    void execute(const std::string& sql, StatementArguments arguments) {
        store_.write([&](Database& database) { database.execute(sql, arguments); });
    }

    // Keep this order: members are built as declared and destroyed in reverse, so the folder
    // exists before store_ takes its path and outlives the store.
    TemporaryDirectory folder_;
    Store store_;
};

TEST_F(RecordsTests, AMeetingReadsBackEqualWithAbsentFieldsStoredAsNull) {
    Meeting meeting = insertedMeeting();
    EXPECT_EQ(readMeeting(meeting.id), meeting);
    store_.read([&](Database& database) {
        auto row = database.fetchOne("SELECT * FROM meeting WHERE id = ?", {meeting.id});
        for (const char* column : {"ended_at", "calendar_event_id", "transcription_error", "capture_error"}) {
            EXPECT_TRUE(row->isNull(column)) << column;
        }
        EXPECT_EQ(row->text("attendees"), "[]");
        EXPECT_EQ(row->text("you_audio_url"), "file://" + meeting.you.audioURL.string());
    });

    // This meeting fills the fields the first one left absent, with values that careless
    // conversion would damage: quotes in the title, a non-ASCII attendee inside a JSON list and a
    // path with a space.
    Meeting full = newMeeting("Sync \"quoted\"", {"Ann", "Bo \u00E9"});
    // The time ends in 500 milliseconds, so storing whole seconds only would break the equality
    // below.
    full.endedAt = platform::Date::fromMillisecondsSince1970(1'700'000'360'500);
    full.source = "zoom.us";
    full.state = Meeting::State::processing;
    full.you = Meeting::Channel{"/data/Meetings/with space.m4a", 2500, 40'000, 41'000};
    // The frames are absent here but set for the other channel (40,000 and 41,000), so mixing up
    // the two channels' columns would show.
    full.others.processedThroughFrame.reset();
    full.others.savedThroughFrame.reset();
    full.calendarEventID = "event-1";
    full.transcriptionError = "model missing";
    full.captureError = "microphone stopped";
    store_.write([&](Database& database) { Records::insertMeeting(full, database); });
    EXPECT_EQ(readMeeting(full.id), full);
}

// Stored names are matched by exact case. 'Ready' is not 'ready' and reads as failed, 'YOU' is not
// 'you' and reads as others, and attendees that are valid JSON but no list read as empty. Word
// lists have no such fallback: a malformed one throws.
TEST_F(RecordsTests, UnknownStoredStatesAndChannelsReadAsTheFallbackCase) {
    Meeting meeting = insertedMeeting();
    execute("UPDATE meeting SET state = 'Ready', attendees = '{\"not\":\"a list\"}' WHERE id = ?",
            {meeting.id});
    Meeting read = readMeeting(meeting.id);
    EXPECT_EQ(read.state, Meeting::State::failed);
    EXPECT_TRUE(read.attendees.empty());

    store_.write([&](Database& database) {
        database.execute(
            "INSERT INTO segment (id, meeting_id, channel, start_ms, end_ms, text, words) "
            "VALUES (?, ?, 'YOU', 0, 10, 'hi', '[{\"text\":\"hi\",\"startMs\":0,\"endMs\":10}]')",
            {platform::UUID::random(), meeting.id});
    });
    Segment segment = store_.read([](Database& database) { return testing::storedSegments(database).at(0); });
    EXPECT_EQ(segment.channel, Segment::Channel::others);
    EXPECT_EQ(segment.words, (std::vector<Word>{{"hi", 0, 10}}));

    // With the first segment gone, the throw can only come from the row added next. That row has a
    // valid channel, so its word without startMs and endMs is the one thing wrong with it.
    execute("DELETE FROM segment", {});
    store_.write([&](Database& database) {
        database.execute("INSERT INTO segment (id, meeting_id, channel, start_ms, end_ms, text, words) "
                         "VALUES (?, ?, 'you', 0, 10, 'hi', '[{\"text\":\"hi\"}]')",
                         {platform::UUID::random(), meeting.id});
    });
    EXPECT_THROW(store_.read([](Database& database) { testing::storedSegments(database); }), DecodingError);
}

// Word lists are read without a JSON document in between; what is accepted, and how, stays as the
// record's JSON form says: any key order and spacing, escapes, other keys ignored, every field with its
// type.
TEST(RecordsWordsTests, WordListsReadAsTheirJSONFormSays) {
    struct Case {
        std::string text;
        std::vector<Word> words;
    };
    const std::vector<Case> read{
        {"[]", {}},
        {R"([{"text":"hi","startMs":0,"endMs":10},{"text":"there","startMs":12,"endMs":30}])",
         {{"hi", 0, 10}, {"there", 12, 30}}},
        {R"( [ { "endMs" : 10 , "startMs" : -5 , "text" : "caf\u00e9 \"x\"" } ] )",
         {{"caf\u00E9 \"x\"", -5, 10}}},
        {R"([{"text":"a","startMs":1,"endMs":2,"confidence":0.5,"speaker":null,"final":true,"alt":"b"}])",
         {{"a", 1, 2}}},
        {R"([{"text":"a","startMs":9223372036854775807,"endMs":2}])", {{"a", 9223372036854775807, 2}}},
        {R"([{"text":"a","startMs":-9223372036854775808,"endMs":2}])",
         {{"a", std::numeric_limits<std::int64_t>::min(), 2}}},
        {R"([{"text":"x","startMs":1,"endMs":2,"text":"y"}])", {{"y", 1, 2}}},
        {R"([{"text":"a","startMs":1,"endMs":2,"extra":{"nested":[1]}}])", {{"a", 1, 2}}},
        {"[{\"text\":\"caf\u00E9 \U0001F600\",\"startMs\":-0,\"endMs\":-12}]",
         {{"caf\u00E9 \U0001F600", 0, -12}}},
        {R"([{"text":"","startMs":0,"endMs":0},{"text":"a/b","startMs":3,"endMs":4}])",
         {{"", 0, 0}, {"a/b", 3, 4}}},
        {R"([{"text":"{a}","startMs":1,"endMs":2}])", {{"{a}", 1, 2}}},
        {R"([{"text":"a","startMs":1,"endMs":2}]  )", {{"a", 1, 2}}},
        // Digits read eight at a time where eight bytes follow, and one at a time near the end.
        {R"([{"text":"a","startMs":12345678,"endMs":123456789},{"text":"b","startMs":0,"endMs":90}])",
         {{"a", 12345678, 123456789}, {"b", 0, 90}}},
        {R"([{"text":"a","startMs":1234567890123456,"endMs":1234567890123456789}])",
         {{"a", 1234567890123456, 1234567890123456789}}},
        {R"([{"text":"a","startMs":-98765432109,"endMs":19800999}])", {{"a", -98765432109, 19800999}}},
        // Texts read eight bytes at a time, up to a quote, an escape or a character beyond ASCII.
        {R"([{"text":"understandings","startMs":1,"endMs":2},{"text":"12345678","startMs":3,"endMs":4}])",
         {{"understandings", 1, 2}, {"12345678", 3, 4}}},
        {"[{\"text\":\"Bergstra\u00DFe caf\u00E9\",\"startMs\":1,\"endMs\":2}]",
         {{"Bergstra\u00DFe caf\u00E9", 1, 2}}},
        {R"([{"text":"say \"understood\" twice","startMs":1,"endMs":2}])",
         {{"say \"understood\" twice", 1, 2}}},
    };
    for (const Case& c : read) {
        EXPECT_EQ(Records::words(c.text), c.words) << c.text;
        // The round trip compares words rather than text, because wordsText cannot give back the
        // spacing, ignored keys or repeated keys of the original.
        EXPECT_EQ(Records::words(Records::wordsText(c.words)), c.words) << c.text;
    }
    // Numbers must be plain integers: 5.0 and 1e3 are refused although their values are whole, as
    // are leading zeros such as 01. Both int64 limits are missed by one here. 12345678901234567890
    // is also too large, yet would fit an unsigned 64-bit integer, so a check for unsigned
    // wraparound alone would let it through. In "understand\tings" the tab is at offset 10, inside
    // the second block of eight, so later blocks must be searched for control characters as well
    // as the first. The same holds for the stray \xE9 byte, which is not valid UTF-8.
    const std::vector<std::string> refused{
        "",
        "{}",
        "[1]",
        "[null]",
        R"([{"text":"a","startMs":1}])",
        R"([{"text":"a","startMs":1.5,"endMs":2}])",
        R"([{"text":"a","startMs":9223372036854775808,"endMs":2}])",
        R"([{"text":"a","startMs":-9223372036854775809,"endMs":2}])",
        R"([{"text":"a","startMs":1,"endMs":99999999999999999999}])",
        R"([{"text":5,"startMs":1,"endMs":2}])",
        R"([{"text":"a","startMs":"1","endMs":2}])",
        R"([[{"text":"a","startMs":1,"endMs":2}]])",
        R"([{"text":"a","startMs":1,"endMs":2}] trailing)",
        "[{\"text\":\"caf\xE9\",\"startMs\":1,\"endMs\":2}]",
        "[{\"text\":\"a\tb\",\"startMs\":1,\"endMs\":2}]",
        "[{\"text\":\"understand\tings\",\"startMs\":1,\"endMs\":2}]",
        "[{\"text\":\"understand\xE9ings\",\"startMs\":1,\"endMs\":2}]",
        R"([{"text":"a","startMs":01,"endMs":2}])",
        R"([{"text":"a","startMs":012345678,"endMs":2}])",
        R"([{"text":"a","startMs":1,"endMs":12345678901234567890}])",
        R"([{"text":"a","startMs":12345678.5,"endMs":2}])",
        R"([{"text":"a","startMs":1e3,"endMs":2}])",
        R"([{"text":"a","startMs":5.0,"endMs":2}])",
        R"([{"text":"a","startMs":00,"endMs":2}])",
        R"([{"text":"a","startMs":1,"endMs":2e1}])",
        R"([{"text":"a","startMs":-,"endMs":2}])",
        R"([{"text":"a","startMs":1,"endMs":2},])",
        R"([{"text":"a","startMs":1,"endMs":2})",
        R"([{"text":"a,"startMs":1,"endMs":2}])",
    };
    for (const std::string& text : refused) {
        // One bad element or trailing character refuses the whole list; words read before it are
        // not returned.
        EXPECT_THROW(Records::words(text), DecodingError) << text;
    }
}

// updateMeeting ignores the other fields of the value it is given. A caller with an old copy of a
// meeting can therefore save a new state without undoing a rename or moving the transcription
// progress back.
TEST_F(RecordsTests, UpdateWritesOnlyStateEndAndAudioLocations) {
    Meeting meeting = insertedMeeting();
    Meeting changed = meeting;
    changed.state = Meeting::State::processing;
    changed.endedAt = platform::Date::fromMillisecondsSince1970(1'700'000'100'000);
    changed.you.audioURL = "/data/Meetings/x-you.m4a";
    // These two changes must not reach the store: expected, below, keeps the title and progress of
    // the inserted meeting.
    changed.title = "ignored";
    changed.you.transcribedThroughMs = 999;
    store_.write([&](Database& database) { Records::updateMeeting(changed, database); });
    Meeting expected = meeting;
    expected.state = changed.state;
    expected.endedAt = changed.endedAt;
    expected.you.audioURL = changed.you.audioURL;
    EXPECT_EQ(readMeeting(meeting.id), expected);
}

// The enhancement_markdown column has two meanings. In state 'done' it is the current result and
// goes into Done; in other states it is the text of an earlier run and comes back as
// previousMarkdown.
TEST_F(RecordsTests, NotesEnhancementStatesDecodeWithTheEarlierMarkdown) {
    platform::UUID id = insertedMeeting().id;
    // The arguments follow the order of the placeholders, with the meeting's id last. All six
    // enhancement columns are set each time, so no case inherits a value from the one before it.
    const std::string columns =
        "UPDATE meeting_notes SET enhancement_state = ?, enhancement_requested_at = ?, "
        "enhancement_notes_revision = ?, enhancement_markdown = ?, enhancement_done_at = ?, "
        "enhancement_failed_reason = ? WHERE meeting_id = ?";
    platform::Date at = platform::Date::fromMillisecondsSince1970(1'700'000'000'250);
    std::optional<std::string> none;
    // The notes row has to exist first, or the updates below would match nothing. This save also
    // accounts for the user notes "mine" and revision 1 that each case expects.
    store_.write([&](Database& database) { Records::saveUserNotes("mine", id, database); });

    struct Case {
        StatementArguments arguments;
        Enhancement enhancement;
        std::optional<std::string> previousMarkdown;
    };
    // A failure without a stored reason reads as an empty reason, not as an absent one. 'Done'
    // with a capital is an unknown state: it reads as the default Enhancement, but its markdown is
    // kept as the earlier text instead of being lost.
    const std::vector<Case> cases{
        {{"pending", at, 1, "# Old", none, none, id}, Enhancement::Pending{at, 1}, "# Old"},
        {{"done", none, 1, "# New", at, none, id}, Enhancement::Done{"# New", at, 1}, std::nullopt},
        {{"failed", none, 1, none, none, none, id}, Enhancement::Failed{""}, std::nullopt},
        {{"failed", none, 1, "# Old", none, "too-long", id}, Enhancement::Failed{"too-long"}, "# Old"},
        {{"Done", none, 1, "# Old", at, none, id}, Enhancement(), "# Old"},
        {{"none", none, none, none, none, none, id}, Enhancement(), std::nullopt},
    };
    for (const Case& c : cases) {
        execute(columns, c.arguments);
        EXPECT_EQ(readNotes(id), (MeetingNotes{id, "mine", 1, c.enhancement, c.previousMarkdown}));
    }
}

// The first save creates the row with revision 1 and later ones replace the text and add one, with
// the new revision returned. No meeting has the random id, so that save fails instead of leaving
// notes without an owner.
TEST_F(RecordsTests, SavingNotesCountsRevisionsAndNeedsTheMeeting) {
    platform::UUID id = insertedMeeting().id;
    auto save = [&](const char* notes) {
        return store_.write([&](Database& database) { return Records::saveUserNotes(notes, id, database); });
    };
    EXPECT_EQ(save("one"), 1);
    EXPECT_EQ(save("two"), 2);
    EXPECT_EQ(readNotes(id)->userNotes, "two");
    EXPECT_THROW(store_.write([](Database& database) {
        Records::saveUserNotes("x", platform::UUID::random(), database);
    }),
                 DatabaseError);
}

// Attaching sets the event and attendees on the meeting and uses up the event's notes row. What
// happens to the meeting's own notes depends on whether the event's notes hold any text and
// whether the meeting already has some.
TEST_F(RecordsTests, AttachingMovesTheEventsNotesInFrontOfTheMeetingsOwn) {
    auto eventNotes = [&](const char* event, const char* notes) {
        execute("INSERT INTO event_notes (event_id, notes) VALUES (?, ?)", {event, notes});
    };
    auto attach = [&](const platform::UUID& id, const char* event) {
        store_.write([&](Database& database) { Records::attachMeeting(id, event, {"Ann"}, database); });
    };
    auto eventRows = [&] {
        return store_.read([](Database& database) { return rowCount(database, "event_notes"); });
    };

    // Event notes of whitespace alone are dropped: their row goes, but the meeting's text stays
    // "B" and its revision stays 1, as nothing was added.
    platform::UUID blank = insertedMeeting().id;
    store_.write([&](Database& database) { Records::saveUserNotes("B", blank, database); });
    eventNotes("blank", " \n\t ");
    attach(blank, "blank");
    EXPECT_EQ(eventRows(), 0);
    EXPECT_EQ(readNotes(blank)->userNotes, "B");
    EXPECT_EQ(readNotes(blank)->revision, 1);
    Meeting attached = readMeeting(blank);
    EXPECT_EQ(attached.calendarEventID, "blank");
    EXPECT_EQ(attached.attendees, std::vector<std::string>{"Ann"});

    // Both sides have text, so they are joined by one newline, the event's first: " A" and "B"
    // give " A\nB". The leading space shows that the text is not trimmed, and the change raises
    // the revision from 1 to 2.
    platform::UUID both = insertedMeeting().id;
    store_.write([&](Database& database) { Records::saveUserNotes("B", both, database); });
    eventNotes("both", " A");
    attach(both, "both");
    EXPECT_EQ(readNotes(both)->userNotes, " A\nB");
    EXPECT_EQ(readNotes(both)->revision, 2);

    // Without notes of its own, the meeting takes the event's text as it is, with no newline
    // added, and starts at revision 1.
    platform::UUID fresh = insertedMeeting().id;
    eventNotes("fresh", "A");
    attach(fresh, "fresh");
    EXPECT_EQ(readNotes(fresh)->userNotes, "A");
    EXPECT_EQ(readNotes(fresh)->revision, 1);

    // Notes to move for a meeting that is gone: the foreign key fails the whole write.
    eventNotes("gone", "A");
    EXPECT_THROW(attach(platform::UUID::random(), "gone"), DatabaseError);
    // The earlier attachments used up their rows, so the one left is "gone". It is still there
    // because the failed write was rolled back as a whole; otherwise the user's notes would be
    // lost.
    EXPECT_EQ(eventRows(), 1);
}

TEST_F(RecordsTests, DeletingAMeetingRemovesEverythingThatHangsOnIt) {
    Meeting meeting = insertedMeeting();
    // The second meeting gets the same kinds of rows as the first. Each table then goes from two
    // rows to one, which shows both that the delete reaches it and that it is limited to one
    // meeting.
    Meeting other = insertedMeeting();
    store_.write([&](Database& database) {
        for (const Meeting* owner : {&meeting, &other}) {
            Records::insertSegment(
                Segment{platform::UUID::random(), owner->id, Segment::Channel::you, 0, 5, "t", {}}, database);
            Records::saveUserNotes("n", owner->id, database);
            database.execute(
                "INSERT INTO speaker_turn (meeting_id, speaker, start_ms, end_ms) VALUES (?, 0, 0, 5)",
                {owner->id});
            database.execute("INSERT INTO capture_gap (meeting_id, channel, start_frame, end_frame, reason) "
                             "VALUES (?, 'you', 0, 5, 'r')",
                             {owner->id});
        }
        // Event notes belong to the calendar event and not to the meeting, so they must outlast
        // the delete even though this meeting is linked to event 'e'.
        database.execute("UPDATE meeting SET calendar_event_id = 'e' WHERE id = ?", {meeting.id});
        database.execute("INSERT INTO event_notes (event_id, notes) VALUES ('e', 'stays')");
        database.execute(
            "UPDATE meeting SET others_audio_url = 'file:///data/Meetings/x-others.m4a' WHERE id = ?",
            {meeting.id});
    });

    auto remove = [&](const platform::UUID& id) {
        return store_.write([&](Database& database) { return Records::deleteMeeting(id, database); });
    };
    EXPECT_EQ(remove(meeting.id), (MeetingAudioFiles{meeting.you.audioURL, "/data/Meetings/x-others.m4a"}));
    // Deleting a meeting that is already gone is no error; nullopt tells the caller that there are
    // no audio files to deal with.
    EXPECT_EQ(remove(meeting.id), std::nullopt);
    store_.read([&](Database& database) {
        for (const char* table : {"meeting", "segment", "speaker_turn", "meeting_notes", "capture_gap"}) {
            EXPECT_EQ(rowCount(database, table), 1) << table;
        }
        EXPECT_EQ(rowCount(database, "event_notes"), 1);
    });
}

TEST_F(RecordsTests, DictationsReadBackEqualNewestFirst) {
    auto at = [](std::int64_t seconds) { return platform::Date::fromMillisecondsSince1970(seconds * 1000); };
    Dictation full = newDictation("um send it", "Send it.", at(30));
    full.targetBundleID = "org.gnome.TextEditor";
    full.cleanup = CleanupOutcome::used;
    full.cleanupMs = 310;
    full.localMs = 120;
    full.pasteMs = 450;
    full.serverMs = 200;
    full.upstreamMs = 150;
    Dictation interrupted = newDictation("cut short", std::nullopt, at(20));
    interrupted.interrupted = true;
    interrupted.cleanup = CleanupOutcome::notAttempted;
    Dictation oldest = newDictation("first", std::nullopt, at(10));
    store_.write([&](Database& database) {
        // The times are 10, 30 and 20 seconds, in this order of insertion. Newest first is thus
        // neither the order of insertion nor its reverse, so only sorting by time passes.
        for (const Dictation* dictation : {&oldest, &full, &interrupted}) {
            Records::insertDictation(*dictation, database);
        }
    });
    auto recent = [&](std::int64_t limit, std::optional<platform::Date> since) {
        return store_.read(
            [&](Database& database) { return Records::fetchRecentDictations(database, limit, since); });
    };
    EXPECT_EQ(recent(10, std::nullopt), (std::vector<Dictation>{full, interrupted, oldest}));
    EXPECT_EQ(recent(2, std::nullopt), (std::vector<Dictation>{full, interrupted}));
    // The bound includes its own moment: the dictation at exactly 20 seconds is returned and the
    // one at 10 is not.
    EXPECT_EQ(recent(10, at(20)), (std::vector<Dictation>{full, interrupted}));

    // A NULL cleanup reads as an absent outcome, which stays distinct from notAttempted. A limit
    // of 1 picks this row because it is the newest.
    execute("UPDATE dictation SET cleanup = NULL WHERE id = ?", {full.id});
    EXPECT_EQ(recent(1, std::nullopt).front().cleanup, std::nullopt);
}

// The entries go in with "Zentrafold" first, so getting "LinkPoint" first shows sorting by term
// and not by insertion. One entry has its last field absent and the other has it set, which covers
// both forms.
TEST_F(RecordsTests, VocabularyIsListedByTerm) {
    VocabularyEntry zed{platform::UUID::random(), "Zentrafold", std::nullopt};
    VocabularyEntry link{platform::UUID::random(), "LinkPoint", "link point"};
    store_.write([&](Database& database) {
        Records::insertVocabularyEntry(zed, database);
        Records::insertVocabularyEntry(link, database);
    });
    EXPECT_EQ(store_.read([](Database& database) { return Records::fetchVocabulary(database); }),
              (std::vector<VocabularyEntry>{link, zed}));
}

} // namespace
} // namespace tamsel
