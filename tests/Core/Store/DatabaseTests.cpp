/*
 * Exercises the SQLite layer end to end: values bound and read back, rows visited as copies or in
 * place, prepared statements, and a queue that gives one operation at a time the connection.
 * Writes through the queue run as transactions that commit whole or roll back, reads cannot change
 * anything, and observers hear of committed changes once the connection is free. Many tests
 * provoke a failure and then use the same queue or statement again, because an error must not
 * leave a transaction or a read open.
 */
#include "Core/Store/Database.h"
#include "Core/Store/DatabaseError.h"
#include "Core/Store/DatabaseQueue.h"
#include "Core/Store/SteppedRow.h"

#include <sqlite3.h>

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Model/DecodingError.h"
#include "tests/Core/Store/StoreTestSupport.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using testing::rowCount;
using testing::TemporaryDirectory;

class DatabaseTests : public ::testing::Test {
protected:
    // The tables are made on the bare connection before the queue takes ownership of it. `child`
    // refers to `parent` with a cascade, which the foreign-key and observer tests rely on.
    DatabaseTests() {
        auto database = std::make_unique<Database>(folder_.path() / "test.sqlite", DatabaseConfiguration{});
        database->executeScript("CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                                "CREATE TABLE child (parent_id INTEGER NOT NULL REFERENCES parent(id) "
                                "ON DELETE CASCADE, note TEXT);");
        queue_ = std::make_unique<DatabaseQueue>(std::move(database));
    }

    // Gives the result code of a DatabaseError, or SQLITE_OK if nothing was thrown, so a call that
    // wrongly succeeds shows up as a mismatch. Other kinds of exception pass through.
    int errorCode(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const DatabaseError& error) {
            return error.resultCode();
        }
        return SQLITE_OK;
    }

    // Declared before the queue, so the connection closes before the folder is removed.
    TemporaryDirectory folder_;
    std::unique_ptr<DatabaseQueue> queue_;
};

TEST_F(DatabaseTests, ValuesTravelAsPositionalArgumentsAndComeBackByColumnName) {
    platform::UUID uuid = platform::UUID::random();
    // Dates are stored as UTC text with milliseconds: 1,700,000,000 s and 123 ms become 2023-11-14
    // 22:13:20.123, and reading that text gives the same date back.
    platform::Date date = platform::Date::fromMillisecondsSince1970(1'700'000'000'123);
    auto row = queue_->read([&](Database& database) {
        return database.fetchOne(
            "SELECT ? AS t, ? AS i, ? AS b, ? AS u, ? AS d, ? AS n, ? AS e",
            {"it's'); DROP TABLE parent; --", 42, true, uuid, date, std::optional<int>(), DatabaseBlob{}});
    });
    ASSERT_TRUE(row);
    // The quote and the SQL inside the text come back unchanged, since a bound value is never
    // parsed as part of the statement.
    EXPECT_EQ(row->text("t"), "it's'); DROP TABLE parent; --");
    EXPECT_EQ(row->integer("i"), 42);
    EXPECT_TRUE(row->boolean("b"));
    EXPECT_EQ(row->uuid("u"), uuid);
    EXPECT_EQ(row->text("d"), "2023-11-14 22:13:20.123");
    EXPECT_EQ(row->date("d"), date);
    EXPECT_EQ(row->optionalText("n"), std::nullopt);
    ASSERT_NE((*row)["e"].blob(), nullptr) << "an empty blob is a blob, not NULL";

    EXPECT_EQ(row->textView("t"), "it's'); DROP TABLE parent; --");
    // Typed reads do not convert. NULL, a missing column, the integer 42 read as text and text
    // that is no UUID or date are all errors, even where SQLite itself would coerce the value.
    EXPECT_THROW(row->textView("n"), DecodingError);
    EXPECT_THROW(row->textView("i"), DecodingError);
    EXPECT_THROW(row->text("missing"), DecodingError);
    EXPECT_THROW(row->text("i"), DecodingError);
    EXPECT_THROW(row->integer("n"), DecodingError);
    EXPECT_THROW(row->uuid("t"), DecodingError);
    EXPECT_THROW(row->date("t"), DecodingError);
}

TEST_F(DatabaseTests, RowsCanBeTakenOneByOneAndAVisitThatFailsEndsTheRead) {
    queue_->write([](Database& database) {
        database.execute("INSERT INTO parent (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    });
    std::vector<std::string> names;
    queue_->read([&](Database& database) {
        // The bound 1 leaves ids 2 and 3, visited from the highest down: "c", then "b".
        database.forEachRow("SELECT name FROM parent WHERE id > ? ORDER BY id DESC", {1},
                            [&](Row row) { names.push_back(row.text("name")); });
    });
    EXPECT_EQ(names, (std::vector<std::string>{"c", "b"}));

    // The name is text, so reading it as an integer throws out of the visit, through forEachRow
    // and out of the read.
    EXPECT_THROW(queue_->read([](Database& database) {
        database.forEachRow("SELECT name FROM parent", {}, [](Row row) { row.integer("name"); });
    }),
                 DecodingError);
    // This write would fail if the broken-off read had left its statement or transaction open.
    // With it, four rows exist.
    queue_->write(
        [](Database& database) { database.execute("INSERT INTO parent (id, name) VALUES (4, 'd')"); });
    queue_->read([](Database& database) { EXPECT_EQ(rowCount(database, "parent"), 4); });
}

// A statement compiled once runs again with other values, also after a run that failed, and holds
// nothing between runs: a write of another connection goes through meanwhile.
TEST_F(DatabaseTests, APreparedStatementRunsAgainWithOtherArgumentsAndHoldsNothingBetweenRuns) {
    queue_->write([](Database& database) {
        database.execute("INSERT INTO parent (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    });
    // A second connection to the same file, outside the queue. It lets the test see whether an
    // idle statement on one connection blocks a write on the other.
    Database other(folder_.path() / "test.sqlite", DatabaseConfiguration{});
    queue_->read([&](Database& database) {
        Database::PreparedStatement names =
            database.prepare("SELECT id, name FROM parent WHERE id >= ? ORDER BY id");
        std::vector<std::string> seen;
        // Stepped rows are read by position, counted from zero, so 1 is `name`. The text is copied
        // into the vector because the row is read in place.
        names.forEachSteppedRow({2}, [&](const SteppedRow& row) { seen.emplace_back(row.text(1)); });
        EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
        // Broken off at its first row. The next run still starts afresh with its own argument,
        // which is why id 3 gives "c".
        EXPECT_THROW(names.forEachRow({1}, [](Row row) { row.integer("name"); }), DecodingError);
        EXPECT_EQ(names.fetchOne({3})->text("name"), "c");
        // No row matches id 4, and that is an empty result rather than an error.
        EXPECT_EQ(names.fetchOne({4}), std::nullopt);
        // One placeholder and no argument is a range error. A text with two statements is refused
        // already at prepare, since only one could be compiled into the object.
        EXPECT_EQ(errorCode([&] { names.fetchOne({}); }), SQLITE_RANGE);
        EXPECT_EQ(errorCode([&] { database.prepare("SELECT 1; SELECT 2"); }), SQLITE_MISUSE);
    });
    // Left half-way by a failing visit, it would keep its read of the file open and the write would be
    // refused as busy.
    Database::PreparedStatement kept = other.prepare("SELECT name FROM parent ORDER BY id");
    EXPECT_THROW(kept.forEachRow({}, [](Row row) { row.integer("name"); }), DecodingError);
    queue_->write(
        [](Database& database) { database.execute("INSERT INTO parent (id, name) VALUES (4, 'd')"); });
    std::size_t count = 0;
    // The statement sees the row written since its last run: 3 + 1 = 4.
    kept.forEachRow({}, [&count](Row) { ++count; });
    EXPECT_EQ(count, 4U);
}

// A row read in place gives what the copied row gives, value or error, for every kind of value under
// every typed read.
TEST_F(DatabaseTests, ARowReadInPlaceReadsAndFailsAsTheCopiedRowDoes) {
    const platform::UUID uuid = platform::UUID::random();
    // The order has to match the SELECT below: copied rows are read by these names, stepped rows
    // by position, and the two lists are compared entry by entry.
    const std::vector<std::string> columns{"absent", "integer", "real", "text",
                                           "empty",  "blob",    "uuid", "short"};
    const std::string sql =
        "SELECT NULL AS absent, -7 AS integer, 1.5 AS real, 'caf\u00E9' AS text, '' AS empty, "
        "X'00FF' AS blob, ? AS uuid, X'0102030405060708090A0B0C0D0E0F' AS short";
    // What a read gave: its value as text, or the error's description.
    const auto outcome = [](const auto& read) -> std::string {
        // Turns values and errors alike into strings, so one comparison covers both. Error texts
        // have to agree as well, down to the column's name.
        try {
            return read();
        } catch (const DecodingError& error) {
            return "error: " + error.description();
        }
    };
    std::vector<std::string> copied;
    std::vector<std::string> inPlace;
    queue_->read([&](Database& database) {
        database.forEachRow(sql, {uuid}, [&](Row row) {
            // Each column is read as text, integer and UUID, so column c and read r land at index
            // 3 × c + r in both lists.
            for (const std::string& column : columns) {
                copied.push_back(outcome([&] { return std::string(row.text(column)); }));
                copied.push_back(outcome([&] { return std::to_string(row.integer(column)); }));
                copied.push_back(outcome([&] { return row.uuid(column).uuidString(); }));
            }
        });
        database.forEachSteppedRow(sql, {uuid}, [&](const SteppedRow& row) {
            for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
                inPlace.push_back(outcome([&] { return std::string(row.text(column)); }));
                inPlace.push_back(outcome([&] { return std::to_string(row.integer(column)); }));
                inPlace.push_back(outcome([&] { return row.uuid(column).uuidString(); }));
            }
        });
    });
    // 8 columns times 3 reads make 24 entries. Without this check two empty lists would count as
    // equal.
    ASSERT_EQ(copied.size(), columns.size() * 3);
    EXPECT_EQ(inPlace, copied);
    EXPECT_EQ(copied[0], "error: NULL in column \"absent\"");
    // Column 6 is `uuid` and read 2 is the UUID one, so entry 20 must be a value. It shows that
    // the lists do not agree merely by failing everywhere.
    EXPECT_EQ(copied[3 * 6 + 2], uuid.uuidString());

    // A visit that fails ends the read with its error, as for copied rows.
    EXPECT_THROW(queue_->read([](Database& database) {
        database.forEachSteppedRow("SELECT 'x' AS name", {}, [](const SteppedRow& row) { row.integer(0); });
    }),
                 DecodingError);
}

TEST_F(DatabaseTests, MisusedStatementsAreRefusedBeforeAnythingRuns) {
    auto write = [&](const char* sql, StatementArguments arguments) {
        return errorCode(
            [&] { queue_->write([&](Database& database) { database.execute(sql, arguments); }); });
    };
    // One argument for two placeholders is a wrong count. The next three are wrong forms: a named
    // placeholder, numbered placeholders, and a second statement after the first.
    EXPECT_EQ(write("INSERT INTO parent (id, name) VALUES (?, ?)", {1}), SQLITE_RANGE);
    EXPECT_EQ(write("INSERT INTO parent (id, name) VALUES (:id, ?)", {1, "a"}), SQLITE_MISUSE);
    EXPECT_EQ(write("INSERT INTO parent (id, name) VALUES (?1, ?2)", {1, "a"}), SQLITE_MISUSE);
    EXPECT_EQ(write("INSERT INTO parent (id, name) VALUES (1, 'a'); DROP TABLE child", {}), SQLITE_MISUSE);
    queue_->read([&](Database& database) {
        // The valid INSERT ahead of the DROP must not have run either. Counting the rows of
        // `child` also proves that the table still exists.
        EXPECT_EQ(rowCount(database, "parent"), 0);
        EXPECT_EQ(rowCount(database, "child"), 0);
    });
}

TEST_F(DatabaseTests, AWriteCommitsWholeOrNotAtAll) {
    // The first insert is valid by itself. It has to vanish with the second, which names a parent
    // that does not exist.
    EXPECT_THROW(queue_->write([](Database& database) {
        database.execute("INSERT INTO parent (id, name) VALUES (1, 'kept?')");
        database.execute("INSERT INTO child (parent_id) VALUES (99)"); // foreign key
    }),
                 DatabaseError);
    queue_->read([](Database& database) { EXPECT_EQ(rowCount(database, "parent"), 0); });

    queue_->write([](Database& database) {
        database.execute("INSERT INTO parent (id, name) VALUES (1, 'a')");
        EXPECT_EQ(database.changesCount(), 1);
        // No row has id 2, so the count must fall to 0 and not keep the 1 of the insert before it.
        database.execute("UPDATE parent SET name = 'b' WHERE id = 2");
        EXPECT_EQ(database.changesCount(), 0);
    });
    queue_->read([](Database& database) { EXPECT_EQ(rowCount(database, "parent"), 1); });
}

TEST_F(DatabaseTests, AReadCannotWriteAndLeavesWritesPossible) {
    // The insert is valid SQL and is refused only because it runs inside a read. The same insert
    // then succeeds as a write, so the read-only state ends with the read.
    EXPECT_EQ(errorCode([&] {
                  queue_->read(
                      [](Database& database) { database.execute("INSERT INTO parent (name) VALUES ('x')"); });
              }),
              SQLITE_READONLY);
    queue_->write([](Database& database) { database.execute("INSERT INTO parent (name) VALUES ('x')"); });
    queue_->read([](Database& database) { EXPECT_EQ(rowCount(database, "parent"), 1); });
}

TEST_F(DatabaseTests, ObserversLearnWhichTablesACommittedWriteChanged) {
    std::vector<std::set<std::string>> notifications;
    std::vector<std::int64_t> countsSeen;
    auto id = queue_->addChangeObserver([&](const std::set<std::string>& tables) {
        // Plain vectors are enough here: the test looks at them right after the writes return, so
        // it counts on the observer having run by then.
        notifications.push_back(tables);
        // The connection is free again by now.
        countsSeen.push_back(queue_->read([](Database& database) { return rowCount(database, "child"); }));
    });
    queue_->write([](Database& database) {
        database.execute("INSERT INTO parent (id, name) VALUES (1, 'a'), (2, 'b')");
        database.execute("INSERT INTO child (parent_id) VALUES (1), (2), (2)");
    });
    // A rolled-back write must not be announced, whatever kind of exception ended it.
    EXPECT_THROW(queue_->write([](Database& database) {
        database.execute("INSERT INTO parent (id, name) VALUES (3, 'c')");
        throw std::runtime_error("changed my mind");
    }),
                 std::runtime_error);
    // Neither a read nor an update that matches no row changes a table, so neither adds a
    // notification.
    queue_->read([](Database& database) { rowCount(database, "parent"); });
    queue_->write([](Database& database) { database.execute("UPDATE parent SET name = 'z' WHERE id = 99"); });
    queue_->write(
        [](Database& database) { database.execute("DELETE FROM parent WHERE id = 1"); }); // cascades
    // SQLite can empty a table in one go when a DELETE has no WHERE, and then skips the update
    // hook. The change has to be reported all the same.
    queue_->write([](Database& database) { database.execute("DELETE FROM child"); });     // no WHERE at all

    // One set for each write that changed rows: the inserts, the delete whose cascade also reached
    // `child`, and the full delete. The child counts follow: 3 inserted, 2 once parent 1 took its
    // child along, then 0.
    std::vector<std::set<std::string>> expected{{"child", "parent"}, {"child", "parent"}, {"child"}};
    EXPECT_EQ(notifications, expected);
    EXPECT_EQ(countsSeen, (std::vector<std::int64_t>{3, 2, 0}));

    queue_->removeChangeObserver(id);
    // Changes a row after the observer is gone, so the count of notifications stays at 3.
    queue_->write([](Database& database) { database.execute("INSERT INTO parent (name) VALUES ('q')"); });
    EXPECT_EQ(notifications.size(), 3u);
}

// Deleting rows goes through the update hook one by one; dropping a whole table still drops it.
TEST_F(DatabaseTests, DroppingATableRemovesIt) {
    queue_->write([](Database& database) {
        database.execute("INSERT INTO parent (id, name) VALUES (1, 'a')");
        database.execute("DROP TABLE child");
    });
    const auto tablesNamedChild = queue_->read([](Database& database) {
        // Asks the schema table instead of `child` itself, since a query on a dropped table would
        // be an error.
        return database.fetchOne("SELECT count(*) AS n FROM sqlite_schema WHERE name = 'child'")
            ->integer("n");
    });
    EXPECT_EQ(tablesNamedChild, 0);
    // The referring table is gone, and deleting from `parent` still works.
    queue_->write([](Database& database) { database.execute("DELETE FROM parent"); });
    EXPECT_EQ(queue_->read([](Database& database) { return rowCount(database, "parent"); }), 0);
}

TEST_F(DatabaseTests, AnOperationThatCallsBackIntoItsQueueFailsInsteadOfDeadlocking) {
    // The inner read would wait for the connection its own outer write holds. It is refused as
    // misuse, and the error leaves through both calls.
    EXPECT_EQ(errorCode([&] { queue_->write([&](Database&) { queue_->read([](Database&) {}); }); }),
              SQLITE_MISUSE);
    // Shows that the refused call released the queue.
    queue_->write(
        [](Database& database) { database.execute("INSERT INTO parent (name) VALUES ('still fine')"); });
}

TEST_F(DatabaseTests, WritesFromManyThreadsRunOneAfterAnother) {
    queue_->write(
        [](Database& database) { database.execute("INSERT INTO parent (id, name) VALUES (1, '0')"); });
    std::vector<std::thread> threads;
    // 4 threads with 25 steps each raise the counter from 0 to 100. Two overlapping writes would
    // read the same value and one increment would be missing.
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int step = 0; step < 25; ++step) {
                queue_->write([](Database& database) {
                    // Read, then write what was read plus one: lost updates would show.
                    std::int64_t value =
                        std::stoll(database.fetchOne("SELECT name FROM parent")->text("name"));
                    // No WHERE is needed, as the table holds a single row. The counter is kept as
                    // text because `name` is a text column.
                    database.execute("UPDATE parent SET name = ?", {std::to_string(value + 1)});
                });
            }
        });
    }
    // All threads are joined before the result is read, and destroying a thread that is still
    // joinable would end the program.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(queue_->read([](Database& database) {
        return database.fetchOne("SELECT name FROM parent")->text("name");
    }),
              "100");
}

TEST(DatabaseOpeningTests, WithoutTheCreateFlagAMissingFileIsAnErrorAndStaysMissing) {
    TemporaryDirectory folder;
    DatabaseConfiguration configuration;
    configuration.createIfMissing = false;
    EXPECT_THROW(Database(folder.path() / "missing.sqlite", configuration), DatabaseError);
    // The folder must be empty: a failed opening may leave neither the database nor a side file
    // behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
} // namespace tamsel
