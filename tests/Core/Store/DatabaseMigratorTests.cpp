/*
 * Checks that DatabaseMigrator applies registered migrations in order, each at most once, and
 * records their identifiers in the database. A migration either commits together with its record
 * or leaves neither behind, and those before it stay. The migrations here act on a real SQLite
 * file in a temporary folder, and the tests judge by its tables, its recorded identifiers and its
 * foreign-key setting.
 */
#include "Core/Store/DatabaseMigrator.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "Core/Store/DatabaseError.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using testing::TemporaryDirectory;

class DatabaseMigratorTests : public ::testing::Test {
protected:
    DatabaseMigratorTests() : database_(folder_.path() / "test.sqlite", DatabaseConfiguration{}) {}

    bool tableExists(const std::string& name) {
        // EXISTS yields one row whether or not the table is there, so the result can be
        // dereferenced directly.
        return database_
            .fetchOne("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name = ?) AS present", {name})
            ->boolean("present");
    }

    // The folder is declared before the database because the database's path comes from it.
    // Destruction runs the other way round, so the file is closed before its folder goes.
    TemporaryDirectory folder_;
    Database database_;
    std::vector<std::string> ran_;
};

TEST_F(DatabaseMigratorTests, RunsEachMissingMigrationOnceInOrderAndLeavesUnknownOnesAlone) {
    DatabaseMigrator migrator;
    for (std::string identifier : {"a", "b", "c"}) {
        // The identifier is captured by copy: the closure runs in migrate, long after this loop
        // variable is gone.
        migrator.registerMigration(identifier, [this, identifier](Database& database) {
            ran_.push_back(identifier);
            database.execute("CREATE TABLE t_" + identifier + " (x)");
        });
    }
    // The target is included: "a" and "b" run, "c" waits.
    migrator.migrate(database_, "b");
    EXPECT_EQ(ran_, (std::vector<std::string>{"a", "b"}));
    database_.execute("INSERT INTO schema_migrations (identifier) VALUES ('from-a-newer-build')");
    migrator.migrate(database_);
    // The first of these two calls runs "c"; the second finds nothing left to do.
    migrator.migrate(database_);
    EXPECT_EQ(ran_, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(database_),
              (std::set<std::string>{"a", "b", "c", "from-a-newer-build"}));
    EXPECT_THROW(migrator.migrate(database_, "nope"), DatabaseError);
}

TEST_F(DatabaseMigratorTests, AFailingMigrationIsRolledBackAndTheOnesBeforeItStay) {
    DatabaseMigrator migrator;
    migrator.registerMigration("a", [](Database& database) { database.execute("CREATE TABLE first (x)"); });
    migrator.registerMigration("b", [](Database& database) {
        // This statement succeeds before the next one fails, so a missing `second` afterwards
        // proves the rollback.
        database.execute("CREATE TABLE second (x)");
        database.execute("INSERT INTO no_such_table VALUES (1)");
    });
    EXPECT_THROW(migrator.migrate(database_), DatabaseError);
    EXPECT_TRUE(tableExists("first"));
    EXPECT_FALSE(tableExists("second"));
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(database_), std::set<std::string>{"a"});
}

TEST_F(DatabaseMigratorTests, ForeignKeysAreSuspendedDuringAMigrationAndVerifiedBeforeItCommits) {
    DatabaseMigrator migrator;
    // Children before their parent: fine while the migration runs.
    migrator.registerMigration("ordered", [](Database& database) {
        database.executeScript("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                               "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id));"
                               "INSERT INTO child VALUES (1); INSERT INTO parent VALUES (1);");
    });
    // No parent 7 exists. The insert itself passes because enforcement is off, and the check
    // before the commit rejects it.
    migrator.registerMigration("dangling",
                               [](Database& database) { database.execute("INSERT INTO child VALUES (7)"); });
    try {
        migrator.migrate(database_);
        FAIL() << "a dangling reference must fail its migration";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(database_), std::set<std::string>{"ordered"});
    // Only the row of "ordered" is left. Enforcement is on again too, although the last migration
    // failed.
    EXPECT_EQ(database_.fetchOne("SELECT count(*) AS n FROM child")->integer("n"), 1);
    EXPECT_EQ(database_.fetchOne("PRAGMA foreign_keys")->integer("foreign_keys"), 1);
}

} // namespace
} // namespace tamsel
