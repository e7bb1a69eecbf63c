/*
 * Opens stores in temporary folders, for the app and read-only, and checks what each opening
 * creates, refuses, waits for or leaves alone. Opening for the app makes the folder and file,
 * narrows their permissions and applies the migrations; read-only opening takes the file as it is
 * and reports why it can't. Several tests prepare a folder state, snapshot the contents, try an
 * opening and compare the contents again. Locks, forked children and killed processes stand for
 * other programs using the same file. Prepared stores are mostly closed by an inner block first,
 * since closing the last connection folds the write-ahead log into the file.
 */
#include "Core/Store/Store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "Core/Store/DatabaseError.h"
#include "Core/Store/DatabaseMigrator.h"
#include "Core/Store/Records.h"
#include "Core/Store/StoreOpenError.h"
#include "tests/Core/Store/StoreTestSupport.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/KilledProcess.h"
#include "tests/Support/ReadOnlyFolder.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace tamsel {
namespace {

using testing::TemporaryDirectory;
namespace fs = std::filesystem;

// The migrations this build is expected to apply, compared as a complete set. A new migration has
// to be added here, and the tests that insert 'v16' as an identifier from a newer app then need a
// higher one.
const std::set<std::string> allMigrations{"v1", "v2",  "v3",  "v4",  "v5",  "v6",  "v7", "v8",
                                          "v9", "v10", "v11", "v12", "v13", "v14", "v15"};

// Keeps the nine read, write and execute bits and drops the file type. If stat fails, the failure
// is recorded and the zeroed struct gives 0.
mode_t permissions(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

std::set<std::string> recordedMigrations(const Store& store) {
    return store.read([](Database& database) { return DatabaseMigrator::appliedIdentifiers(database); });
}

// Edits a store file behind the store's back, as another build of the app would.
void editFile(const fs::path& file, const std::string& script) {
    Database database(file, DatabaseConfiguration{});
    database.executeScript(script);
}

// The case with which read-only opening fails. If it opens after all, the recorded failure fails
// the test even where the caller expects noData, the value returned then. An exception of another
// type passes through to the test.
ReadOnlyError::Case readOnlyFailure(const fs::path& folder) {
    try {
        Store::readOnlyAt(folder);
    } catch (const ReadOnlyError& error) {
        return error.value();
    }
    ADD_FAILURE() << "the read-only store opened";
    return ReadOnlyError::noData;
}

TEST(StoreOpeningTests, OpeningForTheAppCreatesAPrivateFolderAndFileWithEveryMigration) {
    TemporaryDirectory home;
    // The parent folder is missing too, so opening has to create both levels.
    fs::path folder = home.path() / "Application Support" / "com.tamselvoice.app";
    Store store(folder);

    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder / "tamsel.sqlite"), 0600u);
    EXPECT_EQ(recordedMigrations(store), allMigrations);
    EXPECT_EQ(store.read([](Database& database) {
        return database.fetchOne("PRAGMA journal_mode")->text("journal_mode");
    }),
              "wal");
    // SQLite keeps foreign key enforcement per connection, not in the file, so it has to be asked
    // through the store's own connection.
    EXPECT_EQ(store.read([](Database& database) {
        return database.fetchOne("PRAGMA foreign_keys")->integer("foreign_keys");
    }),
              1);
}

TEST(StoreOpeningTests, AnExistingWideFolderIsNarrowedAndItsDataKept) {
    TemporaryDirectory home;
    fs::path folder = home.path() / "data";
    platform::UUID id;
    {
        Store store(folder);
        Meeting meeting = testing::newMeeting("Kept");
        id = meeting.id;
        store.write([&](Database& database) { Records::insertMeeting(meeting, database); });
    }
    ::chmod(folder.c_str(), 0755);
    ::chmod((folder / "tamsel.sqlite").c_str(), 0644);
    Store reopened(folder);
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder / "tamsel.sqlite"), 0600u);
    EXPECT_EQ(recordedMigrations(reopened), allMigrations);
    EXPECT_EQ(reopened.read([&](Database& database) {
        return database.fetchOne("SELECT title FROM meeting WHERE id = ?", {id})->text("title");
    }),
              "Kept");
}

TEST(StoreOpeningTests, AFileInPlaceOfTheFolderIsAnError) {
    TemporaryDirectory home;
    std::ofstream(home.path() / "data") << "not a folder";
    EXPECT_THROW(Store(home.path() / "data"), platform::FileError);
}

// Opening for the app fails with the case it names, and changes nothing in the folder.
void expectRefusedUntouched(const fs::path& folder, StoreOpenError::Case expected, const std::string& label) {
    // The second snapshot is taken after the try block, when a store opened by mistake has been
    // closed again. Log files left beside the database would show up as a difference just as
    // changed bytes would.
    const std::map<std::string, std::string> before = testing::folderContents(folder);
    try {
        Store store(folder);
        ADD_FAILURE() << label << ": the store opened";
    } catch (const StoreOpenError& error) {
        EXPECT_EQ(error.value(), expected) << label;
        EXPECT_EQ(error.file(), folder / "tamsel.sqlite") << label;
    } catch (const std::exception& error) {
        ADD_FAILURE() << label << ": " << error.what();
    }
    EXPECT_TRUE(testing::folderContents(folder) == before) << label;
}

TEST(StoreOpeningTests, ADamagedOrForeignFileIsRefusedAndLeftAsItWas) {
    TemporaryDirectory home;
    const fs::path folder = home.path() / "data";
    {
        Store store(folder);
        store.write(
            [&](Database& database) { Records::insertMeeting(testing::newMeeting("Kept"), database); });
    }
    const std::string whole = testing::readFile(folder / "tamsel.sqlite");
    // The store must be longer than 8'192 bytes, or the cut after its first pages below would
    // leave it whole and the test would prove nothing.
    ASSERT_GT(whole.size(), 8192u);
    // An SQLite file starts with a 100-byte header, so 60 bytes end inside it and 100 bytes hold
    // it with nothing after. The last two begin like a real store and are merely too short:
    // opening must notice that pages are missing, down to a single byte, and not just look at the
    // header.
    const struct {
        const char* label;
        std::string contents;
    } files[] = {
        {"not a database", std::string(4096, 'x')},
        {"zeroed", std::string(whole.size(), '\0')},
        {"cut in its header", whole.substr(0, 60)},
        {"only its header", whole.substr(0, 100)},
        {"cut after its first pages", whole.substr(0, 8192)},
        {"cut by a byte", whole.substr(0, whole.size() - 1)},
    };
    for (const auto& file : files) {
        testing::writeFile(folder / "tamsel.sqlite", file.contents);
        expectRefusedUntouched(folder, StoreOpenError::damaged, file.label);
    }
    EXPECT_EQ(std::string(StoreOpenError(StoreOpenError::damaged, folder).what()),
              "The Tamsel Voice data file is damaged or is not a Tamsel Voice data file.");
}

TEST(StoreOpeningTests, AStoreANewerAppMigratedIsRefusedAsTheToolRefusesIt) {
    TemporaryDirectory home;
    const fs::path folder = home.path() / "data";
    { Store app(folder); }
    // One identifier beyond this build's list makes the store newer. The app and the read-only
    // side name the same state from opposite ends: newerThanApp and olderThanData.
    editFile(folder / "tamsel.sqlite", "INSERT INTO schema_migrations (identifier) VALUES ('v16')");
    expectRefusedUntouched(folder, StoreOpenError::newerThanApp, "newer");
    EXPECT_EQ(readOnlyFailure(folder), ReadOnlyError::olderThanData);
}

TEST(StoreOpeningTests, AReadOnlyFolderIsRefusedUnchangedAndTheToolStillReadsIt) {
    TemporaryDirectory home;
    const fs::path folder = home.path() / "data";
    Meeting meeting = testing::newMeeting("Kept");
    {
        // This store is closed at the end of the block, so the meeting is in the main file before
        // the folder is locked and can be read without a log.
        Store app(folder);
        app.write([&](Database& database) { Records::insertMeeting(meeting, database); });
    }
    ::chmod(folder.c_str(), 0750);
    testing::ReadOnlyFolder readOnly(folder);
    if (!readOnly.made()) {
        GTEST_SKIP() << readOnly.whyNot();
    }
    // The folder was set to 0750 before it was locked. Opening for the app would narrow it to
    // 0700, so a changed mode shows in the comparison below.
    const mode_t locked = permissions(folder);
    expectRefusedUntouched(folder, StoreOpenError::readOnly, "read-only");
    // Not made writable to be opened.
    EXPECT_EQ(permissions(folder), locked);

    // No log can be made beside the file, and none is needed.
    const Store tool = Store::readOnlyAt(folder);
    EXPECT_EQ(tool.read([&](Database& database) {
        return database.fetchOne("SELECT title FROM meeting WHERE id = ?", {meeting.id})->text("title");
    }),
              "Kept");
}

TEST(StoreOpeningTests, ReadOnlyOpeningWithoutAFileFailsAndCreatesNothing) {
    TemporaryDirectory home;
    EXPECT_EQ(readOnlyFailure(home.path()), ReadOnlyError::noData);
    EXPECT_EQ(readOnlyFailure(home.path() / "missing"), ReadOnlyError::noData);
    EXPECT_TRUE(fs::is_empty(home.path()));
}

// The edits build on each other in one file, so their order matters. A missing bookkeeping table
// counts as no data, missing 'v14' and 'v15' are accepted, a missing 'v13' asks for the app to be
// launched, and an unknown identifier alone means that the data is newer.
TEST(StoreOpeningTests, ReadOnlyOpeningRefusesAFileWhoseMigrationsDifferFromThisBuilds) {
    TemporaryDirectory home;
    fs::path folder = home.path() / "data";
    fs::path file = folder / "tamsel.sqlite";
    fs::create_directories(folder);

    // Never migrated: a database without the bookkeeping table.
    editFile(file, "CREATE TABLE unrelated (x)");
    EXPECT_EQ(readOnlyFailure(folder), ReadOnlyError::noData);
    fs::remove(file);

    { Store app(folder); }
    EXPECT_NO_THROW(Store::readOnlyAt(folder));

    // A store the app left before the range indexes came reads as well without them.
    editFile(file, "DROP INDEX segment_meeting_start; DROP INDEX segment_meeting_length; "
                   "DROP INDEX speaker_turn_meeting_start; DROP INDEX speaker_turn_meeting_length; "
                   "DELETE FROM schema_migrations WHERE identifier IN ('v14', 'v15')");
    EXPECT_NO_THROW(Store::readOnlyAt(folder));

    editFile(file, "DELETE FROM schema_migrations WHERE identifier = 'v13'");
    EXPECT_EQ(readOnlyFailure(folder), ReadOnlyError::needsAppLaunch);

    editFile(file, "INSERT INTO schema_migrations (identifier) VALUES ('v16')");
    EXPECT_EQ(readOnlyFailure(folder), ReadOnlyError::needsAppLaunch) << "the missing one wins";

    // With 'v13' to 'v15' recorded again, the 'v16' from the step before is the one difference
    // left.
    editFile(file, "INSERT INTO schema_migrations (identifier) VALUES ('v13'), ('v14'), ('v15')");
    EXPECT_EQ(readOnlyFailure(folder), ReadOnlyError::olderThanData);
    EXPECT_EQ(std::string(ReadOnlyError(ReadOnlyError::olderThanData).what()),
              "This tamsel is older than your Tamsel Voice data. Use the one installed with Tamsel Voice.");
}

TEST(StoreOpeningTests, AReadOnlyStoreReadsWhatTheAppWroteAndWritesNothing) {
    TemporaryDirectory home;
    fs::path folder = home.path() / "data";
    Store app(folder);
    Meeting meeting = testing::newMeeting("Weekly sync");
    app.write([&](Database& database) { Records::insertMeeting(meeting, database); });

    Store tool = Store::readOnlyAt(folder);
    EXPECT_EQ(tool.read([&](Database& database) {
        return Records::meeting(*database.fetchOne("SELECT * FROM meeting WHERE id = ?", {meeting.id}));
    }),
              meeting);
    try {
        tool.write([&](Database& database) { Records::renameMeeting(meeting.id, "Changed", database); });
        FAIL() << "a write through the read-only store succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_READONLY);
    }
    EXPECT_EQ(app.read([&](Database& database) {
        return database.fetchOne("SELECT title FROM meeting WHERE id = ?", {meeting.id})->text("title");
    }),
              "Weekly sync");

    // What the app writes while the tool has the file open, checkpointed into the file beyond where it
    // ended then, is read whole.
    std::vector<Segment> later;
    // Each text carries 400 filler characters, so 3'000 segments bring at least 1'200'000 bytes,
    // more than the growth of 1'000'000 asserted below. The last one ends at 2'999'900, within the
    // 3'000'000 ms committed.
    for (std::int64_t index = 0; index < 3'000; ++index) {
        later.push_back(testing::newSegment(meeting.id, Segment::Channel::you, index * 1'000,
                                            index * 1'000 + 900,
                                            "said later " + std::string(400, 'x') + std::to_string(index)));
    }
    const std::uintmax_t sizeBefore = fs::file_size(folder / "tamsel.sqlite");
    app.commitSegments(later, Segment::Channel::you, 3'000'000);
    // Until a checkpoint the new rows may sit in the write-ahead log, where the size of the main
    // file does not show them. This moves them into the file through a third connection, which
    // closes at the end of the statement.
    Database(folder / "tamsel.sqlite", DatabaseConfiguration{}).execute("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_GT(fs::file_size(folder / "tamsel.sqlite"), sizeBefore + 1'000'000);
    EXPECT_EQ(tool.meeting(meeting.id)->segments, later);
}

// Another process's lock on the file: held from `sql` until `releaseAfter` has passed on
// a thread of its own, then committed.
class HeldLock {
public:
    HeldLock(const fs::path& file, std::string_view sql, std::chrono::milliseconds releaseAfter)
        : database_(file, DatabaseConfiguration{}) {
        database_.execute(sql);
        // A deferred transaction takes no lock until it first reads, so this query is what
        // acquires the shared lock for "BEGIN DEFERRED". The constructor thus returns with the
        // lock held in either mode.
        database_.fetchAll("SELECT count(*) FROM sqlite_master");
        release_ = std::jthread([this, releaseAfter] {
            std::this_thread::sleep_for(releaseAfter);
            database_.execute("COMMIT");
        });
    }

private:
    Database database_;
    // Declared after the connection so that it is destroyed first: its destructor waits for the
    // thread to commit, and the connection closes after that.
    std::jthread release_;
};

TEST(StoreOpeningTests, EachOpeningWaitsForTheOtherProcesssLockInsteadOfFailing) {
    constexpr std::chrono::milliseconds held{300};
    TemporaryDirectory home;
    fs::path folder = home.path() / "data";
    fs::path file = folder / "tamsel.sqlite";

    // The tool reads a new store that the app is about to switch to write-ahead logging.
    fs::create_directories(folder);
    // SQLite takes an empty file as an empty database, so the reader can lock it before any store
    // has written to it.
    std::ofstream(file).close();
    {
        // Switching to write-ahead logging needs the file exclusively, so the app's opening has to
        // wait about 300 ms for this reader to commit.
        HeldLock reader(file, "BEGIN DEFERRED", held);
        Store app(folder);
        EXPECT_EQ(recordedMigrations(app), allMigrations);
    }

    // The app holds the file while the tool opens it (before its log exists).
    editFile(file, "PRAGMA journal_mode = DELETE");
    {
        // The rollback journal set above matters here: with it an exclusive transaction keeps
        // readers out as well, while under write-ahead logging they could read on and the tool
        // would have nothing to wait for.
        HeldLock writer(file, "BEGIN EXCLUSIVE", held);
        Store tool = Store::readOnlyAt(folder);
        EXPECT_EQ(recordedMigrations(tool), allMigrations);
    }
}

// A process that ends without unwinding closes its store while other threads still hold it: the file is
// left as a clean close leaves it, and those threads' later operations fail instead of touching it.
TEST(StoreOpeningTests, AClosedStoreIsLeftAsACleanCloseLeavesItAndRefusesLaterOperations) {
    TemporaryDirectory home;
    const fs::path folder = home.path() / "data";
    const Meeting meeting = testing::newMeeting("Kept");
    const auto store = std::make_shared<Store>(folder);
    // A second owner of the same store keeps the object alive, so the files must be tidied by
    // close() itself and not by a destructor.
    const std::shared_ptr<Store> heldElsewhere = store;
    store->write([&](Database& database) { Records::insertMeeting(meeting, database); });
    // Without a log present now, its absence after closing would prove nothing.
    ASSERT_TRUE(fs::exists(folder / "tamsel.sqlite-wal"));

    store->close();
    EXPECT_FALSE(fs::exists(folder / "tamsel.sqlite-wal"));
    EXPECT_FALSE(fs::exists(folder / "tamsel.sqlite-shm"));
    try {
        heldElsewhere->read(
            [](Database& database) { return database.fetchAll("SELECT id FROM meeting").size(); });
        ADD_FAILURE() << "a closed store was read";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "SQLite error 21: the store is closed");
    }
    // Closing a second time has to pass without an error.
    store->close();
    EXPECT_EQ(Store::readOnlyAt(folder).read([&](Database& database) {
        return database.fetchOne("SELECT title FROM meeting WHERE id = ?", {meeting.id})->text("title");
    }),
              "Kept");
}

// Opens the store in a child process once the start pipe's write end is closed, as a second copy of the
// app started beside the first would; the child's exit status is 0 when it opened, else 1 and the failure
// pipe holds why.
pid_t openStoreInAChild(const fs::path& folder, const int (&start)[2], const int (&failure)[2]) {
    // The parent gets the child's id back, or -1 when fork fails, which the caller checks. The
    // child does not return: it leaves through _exit, so it neither goes on with the parent's test
    // nor runs the destructor that removes the shared temporary folder.
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    ::close(start[1]);
    ::close(failure[0]);
    char byte = 0;
    // Nothing is written to the start pipe. The read returns 0 once every copy of its write end is
    // closed, which is why each child closes its own copy first; an interrupted read is repeated.
    while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
    }
    try {
        Store store(folder);
        ::_exit(recordedMigrations(store) == allMigrations ? 0 : 1);
    } catch (const std::exception& error) {
        const std::string why = std::string(error.what()) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(failure[1], why.data(), why.size());
    }
    ::_exit(1);
}

// Two copies opening a new store in the same instant: one applies the migrations, the other waits for
// them and finds them applied; neither meets the other's half-done work.
TEST(StoreOpeningTests, TwoProcessesOpeningANewStoreAtOnceBothOpenItFullyMigrated) {
    // Whether the two openings collide depends on timing, so one round could pass by luck; each
    // round starts with a new folder.
    constexpr int rounds = 20;
    int failedOpenings = 0;
    std::string failures;
    for (int round = 0; round < rounds; ++round) {
        TemporaryDirectory home;
        const fs::path folder = home.path() / "data";
        int start[2];
        int failure[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(failure), 0);
        const pid_t first = openStoreInAChild(folder, start, failure);
        const pid_t second = openStoreInAChild(folder, start, failure);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ::close(start[0]);
        ::close(failure[1]);
        // Both are released at once.
        ::close(start[1]);
        for (const pid_t child : {first, second}) {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            // A child ended by a signal has no exit status and counts as a failed opening too.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++failedOpenings;
            }
        }
        char buffer[512];
        ssize_t count = 0;
        // The read reaches the end of the pipe because the parent has closed its copy of the write
        // end and both children, which held the other copies, have exited.
        while ((count = ::read(failure[0], buffer, sizeof(buffer))) > 0) {
            failures.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(failure[0]);
        // The children left without closing their stores, so this also checks that the folder
        // opens normally after them.
        EXPECT_EQ(recordedMigrations(Store(folder)), allMigrations);
    }
    EXPECT_EQ(failedOpenings, 0) << "of " << 2 * rounds << " openings:\n" << failures;
}

// Whatever state the app left the store in, opening it read-only and reading it creates,
// deletes and changes no file in the data folder.
TEST(StoreOpeningTests, AReadOnlyStoreChangesNoFileInAnyStateTheAppLeaves) {
    struct Case {
        std::string name;
        // Leaves a store in `folder`; the meeting it holds, if it opens.
        std::function<std::optional<Meeting>(const fs::path& folder)> make;
        // The error that opening must report, or nullopt when the store has to open and hold the
        // meeting from make.
        std::optional<ReadOnlyError::Case> failure;
    };
    const auto withMeeting = [](const fs::path& folder) {
        Store app(folder);
        Meeting meeting = testing::newMeeting("Kept");
        app.insert(meeting);
        return meeting;
    };
    const std::vector<Case> cases{
        {"closed cleanly", [&](const fs::path& folder) { return std::optional(withMeeting(folder)); }},
        {"killed with frames in its log",
         [](const fs::path& folder) {
             Meeting meeting = testing::newMeeting("Unsaved");
             // die() is called while the store is still open, so no close folds the log into the
             // file. The size check afterwards confirms that the log was left with content for the
             // read-only opening to deal with.
             testing::runUntilKilled([&](const std::function<void()>& die) {
                 Store app(folder);
                 app.insert(meeting);
                 die();
             });
             EXPECT_GT(fs::file_size(folder / "tamsel.sqlite-wal"), 0u);
             return std::optional(meeting);
         }},
        {"killed before its first migration",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             testing::runUntilKilled([&](const std::function<void()>& die) {
                 // This uses a bare connection instead of a Store, because opening a Store would
                 // apply the migrations that this state has to lack.
                 Database database(folder / "tamsel.sqlite", DatabaseConfiguration{});
                 database.execute("PRAGMA journal_mode = WAL");
                 database.execute("CREATE TABLE unrelated (x)");
                 die();
             });
             return std::optional<Meeting>();
         },
         ReadOnlyError::noData},
        {"migrated by a newer app",
         [&](const fs::path& folder) {
             withMeeting(folder);
             editFile(folder / "tamsel.sqlite", "INSERT INTO schema_migrations (identifier) VALUES ('v99')");
             return std::optional<Meeting>();
         },
         ReadOnlyError::olderThanData},
        {"never migrated",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             editFile(folder / "tamsel.sqlite", "CREATE TABLE unrelated (x)");
             return std::optional<Meeting>();
         },
         ReadOnlyError::noData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory home;
        fs::path folder = home.path() / "data";
        std::optional<Meeting> kept = c.make(folder);
        const auto before = testing::folderContents(folder);
        // Both outcomes are checked against the case. An opening that should have failed stops at
        // the missing meeting, and one that should have succeeded compares its error with nullopt
        // and fails.
        try {
            Store tool = Store::readOnlyAt(folder);
            ASSERT_TRUE(kept);
            EXPECT_EQ(tool.meeting(kept->id)->meeting, *kept);
            EXPECT_EQ(tool.meetingRows(10, std::nullopt, std::nullopt).size(), 1u);
        } catch (const ReadOnlyError& error) {
            EXPECT_EQ(std::optional(error.value()), c.failure);
        }
        // The tool's store was closed with the try block, so this covers opening, reading and
        // closing together.
        EXPECT_EQ(testing::folderContents(folder), before);
    }

    // A damaged file fails to read and stays as it was.
    TemporaryDirectory home;
    fs::create_directories(home.path() / "data");
    std::ofstream(home.path() / "data" / "tamsel.sqlite") << std::string(4096, 'x');
    const auto before = testing::folderContents(home.path() / "data");
    // A file that is no database at all raises the general DatabaseError here, not a ReadOnlyError
    // with a case.
    EXPECT_THROW(Store::readOnlyAt(home.path() / "data"), DatabaseError);
    EXPECT_EQ(testing::folderContents(home.path() / "data"), before);
}

// The sqlite3 shell, when installed, checks the file independently of this code.
TEST(StoreOpeningTests, ACreatedStorePassesTheShellsIntegrityAndForeignKeyChecks) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no sqlite3 shell";
    }
    TemporaryDirectory home;
    fs::path folder = home.path() / "data";
    {
        Store store(folder);
        Meeting meeting = testing::newMeeting("Checked", {"Ann"});
        // Segment, notes and dictation rows go in beside the meeting so that the checks have
        // linked rows to examine, not just empty tables.
        store.write([&](Database& database) {
            Records::insertMeeting(meeting, database);
            Records::insertSegment(Segment{platform::UUID::random(),
                                           meeting.id,
                                           Segment::Channel::you,
                                           0,
                                           900,
                                           "hello",
                                           {Word{"hello", 0, 900}}},
                                   database);
            Records::saveUserNotes("notes", meeting.id, database);
            Records::insertDictation(testing::newDictation("hello", "Hello."), database);
        });
    }
    std::string command = "sqlite3 '" + (folder / "tamsel.sqlite").string() +
                          "' 'PRAGMA integrity_check;' 'PRAGMA foreign_key_check;' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    EXPECT_EQ(::pclose(pipe), 0);
    // The integrity check prints "ok" when it finds nothing, and the foreign key check prints one
    // row for each violation, so a sound file gives exactly this line. The shell's own errors are
    // sent to the same output and would show up here.
    EXPECT_EQ(output, "ok\n");
}

} // namespace
} // namespace tamsel
