/*
 * Tests the rules that the database enforces by itself: immutable text, checked ranges, unique and
 * foreign keys, and a search index that follows its source tables. Writes go partly through
 * Records and partly as raw SQL, since the rules must hold for both, and the index is then read
 * back by kind of entry and id. The first fixture works on an opened Store, whose tables are
 * already in place. The second drives the migrator on a bare Database: it stops at an earlier
 * version, inserts rows as they looked then, runs the remaining migrations and checks the index
 * they leave.
 */
#include "Core/Store/Migrations.h"
#include "Core/Store/Store.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "Core/Store/DatabaseError.h"
#include "Core/Store/Records.h"
#include "tests/Core/Store/StoreTestSupport.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using testing::indexTexts;
using testing::newDictation;
using testing::newMeeting;
using testing::rowCount;
using testing::TemporaryDirectory;

class SchemaTests : public ::testing::Test {
protected:
    SchemaTests() : store_(folder_.path() / "data") {}

    // The store's error of a write, or nothing when it succeeded.
    std::optional<DatabaseError> failureOf(const std::function<void(Database&)>& body) {
        // Only DatabaseError is caught; any other exception leaves the helper and fails the test.
        // A body that succeeds has really written its rows, which later calls in the same test
        // then meet.
        try {
            store_.write(body);
        } catch (const DatabaseError& error) {
            return error;
        }
        return std::nullopt;
    }

    Meeting insertedMeeting(std::string title = "Untitled call", std::vector<std::string> attendees = {}) {
        Meeting meeting = newMeeting(std::move(title), std::move(attendees));
        store_.write([&](Database& database) { Records::insertMeeting(meeting, database); });
        return meeting;
    }

    TemporaryDirectory folder_;
    Store store_;
};

// The transcript columns refuse updates with a message of their own, while the cleaned text of a
// dictation can still be changed.
TEST_F(SchemaTests, StoredTranscriptTextCannotChange) {
    Meeting meeting = insertedMeeting();
    Segment segment{platform::UUID::random(), meeting.id, Segment::Channel::you, 0, 500, "hello", {}};
    Dictation dictation = newDictation("raw words");
    // Both tables need a row before the updates run. SQLite fires triggers per affected row, so an
    // update that matches nothing would succeed and prove nothing.
    store_.write([&](Database& database) {
        Records::insertSegment(segment, database);
        Records::insertDictation(dictation, database);
    });
    const std::vector<std::pair<std::string, std::string>> cases{
        {"UPDATE segment SET text = 'changed'", "segment.text is immutable"},
        {"UPDATE segment SET words = '[]'", "segment.words is immutable"},
        {"UPDATE dictation SET raw_text = 'changed'", "dictation.raw_text is immutable"},
    };
    for (const auto& [sql, message] : cases) {
        auto error = failureOf([&](Database& database) { database.execute(sql); });
        ASSERT_TRUE(error) << sql;
        // resultCode() gives the general constraint code; the tests further down use
        // extendedResultCode() to tell which kind of constraint failed.
        EXPECT_EQ(error->resultCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(error->message(), message);
    }
    EXPECT_FALSE(
        failureOf([](Database& database) { database.execute("UPDATE dictation SET clean_text = 'ok'"); }));
    // The refused updates must also have left the stored text as it was.
    store_.read([&](Database& database) {
        EXPECT_EQ(testing::storedSegments(database), std::vector<Segment>{segment});
        EXPECT_EQ(database.fetchOne("SELECT raw_text FROM dictation")->text("raw_text"), "raw words");
    });
}

// A title entry is the title, a newline and the attendees joined with ", ", as in "Planning\nAnn,
// Bo". The newline stays when there are no attendees, giving "Solo\n".
TEST_F(SchemaTests, MeetingTitlesAreIndexedWithTheirAttendees) {
    Meeting alone = insertedMeeting("Solo");
    Meeting pair = insertedMeeting("Planning", {"Ann", "Bo"});
    Meeting broken = newMeeting("Broken");
    store_.write([&](Database& database) {
        Records::insertMeeting(broken, database);
        // Attendees that are not JSON must not make the update fail; the meeting is then indexed
        // by its title alone.
        database.execute("UPDATE meeting SET attendees = 'not json' WHERE id = ?", {broken.id});
    });
    store_.read([&](Database& database) {
        EXPECT_EQ(indexTexts(database, "title", alone.id), std::vector<std::string>{"Solo\n"});
        EXPECT_EQ(indexTexts(database, "title", pair.id), std::vector<std::string>{"Planning\nAnn, Bo"});
        EXPECT_EQ(indexTexts(database, "title", broken.id), std::vector<std::string>{"Broken\n"});
    });

    // A rename, a change of attendees and a change of state each have to leave exactly one title
    // entry. The comparisons below use whole vectors, so a stale or doubled entry would fail them
    // as well as a missing one.
    store_.write([&](Database& database) {
        Records::renameMeeting(pair.id, "Budget review", database);
        Records::attachMeeting(alone.id, "event-1", {"Cy"}, database);
        database.execute("UPDATE meeting SET state = 'ready' WHERE id = ?", {pair.id});
    });
    store_.read([&](Database& database) {
        EXPECT_EQ(indexTexts(database, "title", pair.id), std::vector<std::string>{"Budget review\nAnn, Bo"});
        EXPECT_EQ(indexTexts(database, "title", alone.id), std::vector<std::string>{"Solo\nCy"});
        // Both words are prefix searches and both must match. They occur only in the new title, so
        // the hit also shows that the full-text index itself took up the rename.
        auto hit = database.fetchOne("SELECT ref_id FROM search_index WHERE search_index MATCH ?",
                                     {"budget* AND review*"});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->uuid("ref_id"), pair.id);
    });
}

TEST_F(SchemaTests, TheIndexFollowsSegmentsNotesAndGeneratedNotes) {
    Meeting meeting = insertedMeeting();
    store_.write([&](Database& database) {
        Records::insertSegment(Segment{platform::UUID::random(),
                                       meeting.id,
                                       Segment::Channel::others,
                                       0,
                                       800,
                                       "quarterly numbers",
                                       {}},
                               database);
        // Saving twice must replace the entry: only "second draft" may be found below.
        Records::saveUserNotes("first draft", meeting.id, database);
        Records::saveUserNotes("second draft", meeting.id, database);
    });
    store_.read([&](Database& database) {
        // Segment text is found under the meeting's id, not the segment's own. As long as the
        // markdown is NULL there is no "enhanced" entry at all.
        EXPECT_EQ(indexTexts(database, "segment", meeting.id), std::vector<std::string>{"quarterly numbers"});
        EXPECT_EQ(indexTexts(database, "notes", meeting.id), std::vector<std::string>{"second draft"});
        EXPECT_TRUE(indexTexts(database, "enhanced", meeting.id).empty());
    });

    // Takes the markdown through its three transitions: from NULL to text adds an entry, from text
    // to text replaces it, and back to NULL removes it.
    auto setMarkdown = [&](std::optional<std::string> markdown) {
        store_.write([&](Database& database) {
            database.execute("UPDATE meeting_notes SET enhancement_markdown = ? WHERE meeting_id = ?",
                             {markdown, meeting.id});
        });
        return store_.read([&](Database& database) { return indexTexts(database, "enhanced", meeting.id); });
    };
    EXPECT_EQ(setMarkdown("# One"), std::vector<std::string>{"# One"});
    EXPECT_EQ(setMarkdown("# Two"), std::vector<std::string>{"# Two"});
    EXPECT_TRUE(setMarkdown(std::nullopt).empty());

    // A notes row made only to carry an enhancement is indexed too, with empty notes.
    Meeting other = insertedMeeting();
    store_.write([&](Database& database) {
        database.execute("INSERT INTO meeting_notes (meeting_id, user_notes, revision, enhancement_state, "
                         "enhancement_markdown) VALUES (?, '', 0, 'done', 'generated')",
                         {other.id});
    });
    store_.read([&](Database& database) {
        // Empty notes still get an entry holding an empty string, unlike NULL markdown, which gets
        // none.
        EXPECT_EQ(indexTexts(database, "notes", other.id), std::vector<std::string>{""});
        EXPECT_EQ(indexTexts(database, "enhanced", other.id), std::vector<std::string>{"generated"});
    });

    store_.write([&](Database& database) { Records::deleteMeeting(meeting.id, database); });
    store_.read([&](Database& database) {
        // Counting by ref_id alone covers every kind of entry at once, so nothing of the deleted
        // meeting can stay searchable. The other meeting's title entry must survive.
        EXPECT_EQ(database.fetchOne("SELECT count(*) AS n FROM search_index WHERE ref_id = ?", {meeting.id})
                      ->integer("n"),
                  0);
        EXPECT_EQ(indexTexts(database, "title", other.id).size(), 1u);
    });
}

// A dictation is indexed as the raw text, a newline and the cleaned text, so a search finds either
// wording. Without a cleaned text the newline remains, as in "just raw\n".
TEST_F(SchemaTests, DictationsAreIndexedWithTheirCleanedText) {
    Dictation cleaned = newDictation("um hello there", "Hello there.");
    Dictation raw = newDictation("just raw");
    store_.write([&](Database& database) {
        Records::insertDictation(cleaned, database);
        Records::insertDictation(raw, database);
    });
    store_.read([&](Database& database) {
        EXPECT_EQ(indexTexts(database, "dictation", cleaned.id),
                  std::vector<std::string>{"um hello there\nHello there."});
        EXPECT_EQ(indexTexts(database, "dictation", raw.id), std::vector<std::string>{"just raw\n"});
    });
    store_.write([&](Database& database) { Records::deleteDictation(cleaned.id, database); });
    store_.read([&](Database& database) {
        EXPECT_TRUE(indexTexts(database, "dictation", cleaned.id).empty());
        EXPECT_EQ(rowCount(database, "dictation"), 1);
    });
}

TEST_F(SchemaTests, ChecksRefuseValuesOutsideTheirRange) {
    Meeting meeting = insertedMeeting();
    auto gap = [&](std::int64_t start, std::int64_t end, const char* channel = "you") {
        // Captures by value because start, end and channel are parameters of gap and are gone by
        // the time failureOf runs the returned function.
        return [=](Database& database) {
            database.execute("INSERT INTO capture_gap (meeting_id, channel, start_frame, end_frame, reason) "
                             "VALUES (?, ?, ?, ?, 'muted')",
                             {meeting.id, channel, start, end});
        };
    };
    // An empty gap, ending where it starts, is allowed. This call stores the row, which is why the
    // same gap on the next line breaks the unique constraint.
    EXPECT_FALSE(failureOf(gap(100, 100)));
    EXPECT_EQ(failureOf(gap(100, 100)).value().extendedResultCode(), SQLITE_CONSTRAINT_UNIQUE);
    // The range must not run backwards, as 200 to 150 does, nor start below zero. Channel names
    // are checked by exact case, so "You" is refused.
    EXPECT_EQ(failureOf(gap(200, 150)).value().extendedResultCode(), SQLITE_CONSTRAINT_CHECK);
    EXPECT_EQ(failureOf(gap(-1, 5)).value().extendedResultCode(), SQLITE_CONSTRAINT_CHECK);
    EXPECT_EQ(failureOf(gap(0, 5, "You")).value().extendedResultCode(), SQLITE_CONSTRAINT_CHECK);

    auto updateMeeting = [&](const char* sql) {
        return failureOf([&](Database& database) { database.execute(sql, {meeting.id}); });
    };
    EXPECT_EQ(updateMeeting("UPDATE meeting SET you_saved_through_frame = -1 WHERE id = ?")
                  .value()
                  .extendedResultCode(),
              SQLITE_CONSTRAINT_CHECK);
    Dictation dictation = newDictation("x");
    dictation.cleanupMs = -5;
    EXPECT_EQ(failureOf([&](Database& database) {
                  Records::insertDictation(dictation, database);
              })->extendedResultCode(),
              SQLITE_CONSTRAINT_CHECK);
    // The column has its own set of names. CleanupOutcome::notAttempted can be stored through
    // Records, but its C++ spelling written as text is refused.
    EXPECT_EQ(failureOf([&](Database& database) {
                  database.execute("INSERT INTO dictation (id, created_at, raw_text, duration_ms, cleanup) "
                                   "VALUES (?, '2024-01-01 00:00:00.000', 'x', 0, 'notAttempted')",
                                   {platform::UUID::random()});
              })
                  .value()
                  .extendedResultCode(),
              SQLITE_CONSTRAINT_CHECK);
    // The segment's second id belongs to no meeting, so the foreign key refuses the row. This also
    // shows that foreign keys are enforced on the store's connection; SQLite leaves them off
    // unless they are switched on.
    EXPECT_EQ(failureOf([&](Database& database) {
                  Records::insertSegment(Segment{platform::UUID::random(),
                                                 platform::UUID::random(),
                                                 Segment::Channel::you,
                                                 0,
                                                 1,
                                                 "orphan",
                                                 {}},
                                         database);
              })
                  .value()
                  .extendedResultCode(),
              SQLITE_CONSTRAINT_FOREIGNKEY);
}

TEST_F(SchemaTests, AMeetingHasAtMostOneChatInFlightAndItsChatsGoWithIt) {
    Meeting meeting = insertedMeeting();
    auto insertChat = [&](const char* state) {
        return failureOf([&](Database& database) {
            database.execute(
                "INSERT INTO meetingChat (id, meetingID, createdAt, kind, question, sinceMs, throughMs, "
                "state) VALUES (?, ?, '2024-01-01 00:00:00.000', 'question', 'why?', NULL, 0, ?)",
                {platform::UUID::random(), meeting.id, state});
        });
    };
    // The first pending chat stays stored, so a second one breaks the unique constraint. Chats in
    // the states failed and answered fit beside it, which means that the limit concerns pending
    // ones only. 'done' is a state of enhancements, not of chats, and fails the check.
    EXPECT_FALSE(insertChat("pending"));
    EXPECT_EQ(insertChat("pending").value().extendedResultCode(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_FALSE(insertChat("failed"));
    EXPECT_FALSE(insertChat("answered"));
    EXPECT_EQ(insertChat("done").value().extendedResultCode(), SQLITE_CONSTRAINT_CHECK);

    std::optional<MeetingAudioFiles> files;
    // Three chats are stored at this point, one of them pending. None of them may block the
    // delete, and all must be gone afterwards.
    store_.write([&](Database& database) { files = Records::deleteMeeting(meeting.id, database); });
    ASSERT_TRUE(files);
    EXPECT_EQ(files->you, meeting.you.audioURL);
    store_.read([](Database& database) { EXPECT_EQ(rowCount(database, "meetingChat"), 0); });
}

// Earlier builds stopped at earlier migrations; the later ones rewrite the index.
class SchemaUpgradeTests : public ::testing::Test {
protected:
    // Uses a bare Database because a Store opens with its tables already in place, leaving no
    // chance to stop at an earlier version. Registering the migrations does not run them; each
    // test does that itself.
    SchemaUpgradeTests() : database_(folder_.path() / "tamsel.sqlite", DatabaseConfiguration{}) {
        Migrations::registerAll(migrator_);
    }

    // The folder comes first because database_ takes its path while the members are being built.
    TemporaryDirectory folder_;
    Database database_;
    DatabaseMigrator migrator_;
};

TEST_F(SchemaUpgradeTests, DictationsFromBeforeV5AreReindexedWithTheirCleanedText) {
    // Stops at v4, where a dictation is indexed by its raw text alone, "um hi" with no newline.
    // The migrate call without a name then runs the rest, and the existing entry must become "um
    // hi\nHi.".
    migrator_.migrate(database_, "v4");
    platform::UUID cleaned = platform::UUID::random();
    platform::UUID raw = platform::UUID::random();
    // Raw SQL names only columns that exist at v4; the second row has no cleaned text, to show
    // that it is reindexed too and gains the closing newline.
    database_.execute("INSERT INTO dictation (id, created_at, raw_text, clean_text, duration_ms) "
                      "VALUES (?, '2024-01-01 00:00:00.000', 'um hi', 'Hi.', 10), "
                      "(?, '2024-01-01 00:00:01.000', 'plain', NULL, 10)",
                      {cleaned, raw});
    EXPECT_EQ(indexTexts(database_, "dictation", cleaned), std::vector<std::string>{"um hi"});
    migrator_.migrate(database_);
    EXPECT_EQ(indexTexts(database_, "dictation", cleaned), std::vector<std::string>{"um hi\nHi."});
    EXPECT_EQ(indexTexts(database_, "dictation", raw), std::vector<std::string>{"plain\n"});
}

TEST_F(SchemaUpgradeTests, MeetingsFromBeforeV12GetTheirTitleAndGeneratedNotesIndexed) {
    // Stops at v11 and inserts one meeting with generated notes and one without, so that the
    // remaining migrations have to index rows that were there before them.
    migrator_.migrate(database_, "v11");
    platform::UUID withNotes = platform::UUID::random();
    platform::UUID plain = platform::UUID::random();
    database_.execute(
        "INSERT INTO meeting (id, started_at, title, state, you_audio_url, you_transcribed_through_ms, "
        "others_audio_url, others_transcribed_through_ms, attendees) VALUES "
        "(?, '2024-01-01 00:00:00.000', 'Sync', 'ready', 'file:///a', 0, 'file:///b', 0, "
        "'[\"Ann\",\"Bo\"]'), "
        "(?, '2024-01-02 00:00:00.000', 'Solo', 'ready', 'file:///c', 0, 'file:///d', 0, '[]')",
        {withNotes, plain});
    database_.execute("INSERT INTO meeting_notes (meeting_id, user_notes, revision, enhancement_state, "
                      "enhancement_markdown) VALUES (?, 'n', 1, 'done', '# Generated')",
                      {withNotes});
    migrator_.migrate(database_);
    EXPECT_EQ(indexTexts(database_, "title", withNotes), std::vector<std::string>{"Sync\nAnn, Bo"});
    EXPECT_EQ(indexTexts(database_, "title", plain), std::vector<std::string>{"Solo\n"});
    EXPECT_EQ(indexTexts(database_, "enhanced", withNotes), std::vector<std::string>{"# Generated"});
    // A meeting without a notes row must not get an empty "enhanced" entry from the upgrade.
    EXPECT_TRUE(indexTexts(database_, "enhanced", plain).empty());
    // Counts all migrations applied to this database, those up to v11 included. Registering
    // another one raises the number, so this line has to change with it.
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(database_).size(), 15u);
}

} // namespace
} // namespace tamsel
