/*
 * Compares the registered migrations with the identifiers stored in the database and runs the
 * missing ones in registration order. migrate makes sure the bookkeeping table exists, reads it
 * once and hands each missing entry to apply. There the schema change, the foreign-key check and
 * the new identifier share one immediate transaction, so they land together or not at all. A scope
 * guard switches enforcement off around that transaction.
 */
#include "Core/Store/DatabaseMigrator.h"

#include <algorithm>

#include <sqlite3.h>

#include "Core/Store/DatabaseError.h"

namespace tamsel {

namespace {

// The table name is joined into the SQL because SQLite binds arguments to values, not to
// identifiers.
const std::string createBookkeepingTable = "CREATE TABLE IF NOT EXISTS " +
                                           std::string(DatabaseMigrator::bookkeepingTable) +
                                           " (identifier TEXT NOT NULL PRIMARY KEY)";
const std::string insertIdentifier =
    "INSERT INTO " + std::string(DatabaseMigrator::bookkeepingTable) + " (identifier) VALUES (?)";
const std::string selectIdentifiers =
    "SELECT identifier FROM " + std::string(DatabaseMigrator::bookkeepingTable);

bool foreignKeysEnabled(Database& database) {
    auto row = database.fetchOne("PRAGMA foreign_keys");
    return row && row->integer("foreign_keys") != 0;
}

// Restores foreign-key enforcement when a migration ends, however it ends. The pragma
// has no effect inside a transaction, so it is switched around it.
class ForeignKeysSuspended {
public:
    explicit ForeignKeysSuspended(Database& database)
        : database_(database), wasEnabled_(foreignKeysEnabled(database)) {
        if (wasEnabled_) {
            database_.execute("PRAGMA foreign_keys = OFF");
        }
    }
    // Runs after inTransaction has committed or rolled back, since apply creates the guard first.
    // An exception leaving a destructor would end the process, hence the catch.
    ~ForeignKeysSuspended() {
        if (wasEnabled_) {
            try {
                database_.execute("PRAGMA foreign_keys = ON");
            } catch (...) {
                // Nothing sensible is left to do here; the next statement reports the
                // connection's trouble.
            }
        }
    }
    ForeignKeysSuspended(const ForeignKeysSuspended&) = delete;
    ForeignKeysSuspended& operator=(const ForeignKeysSuspended&) = delete;

private:
    Database& database_;
    bool wasEnabled_;
};

} // namespace

// Identifiers must be unique: a repeated one would run again in the same migrate call and then
// fail on the table's primary key.
void DatabaseMigrator::registerMigration(std::string identifier, std::function<void(Database&)> migrate) {
    migrations_.push_back(Migration{std::move(identifier), std::move(migrate)});
}

std::vector<std::string> DatabaseMigrator::identifiers() const {
    std::vector<std::string> result;
    for (const Migration& migration : migrations_) {
        result.push_back(migration.identifier);
    }
    return result;
}

bool DatabaseMigrator::hasBookkeepingTable(Database& database) {
    auto row = database.fetchOne(
        "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?) AS present",
        {std::string(bookkeepingTable)});
    return row && row->boolean("present");
}

std::set<std::string> DatabaseMigrator::appliedIdentifiers(Database& database) {
    std::set<std::string> applied;
    if (!hasBookkeepingTable(database)) {
        return applied;
    }
    for (const Row& row : database.fetchAll(selectIdentifiers)) {
        applied.insert(row.text("identifier"));
    }
    return applied;
}

void DatabaseMigrator::migrate(Database& database, std::optional<std::string_view> lastIdentifier) const {
    // Checked before anything is written, so an unknown name leaves the database as it was.
    if (lastIdentifier && std::ranges::none_of(migrations_, [&](const Migration& migration) {
            return migration.identifier == *lastIdentifier;
        })) {
        throw DatabaseError(SQLITE_MISUSE, "no migration named " + std::string(*lastIdentifier));
    }
    database.execute(createBookkeepingTable);
    std::set<std::string> applied = appliedIdentifiers(database);
    for (const Migration& migration : migrations_) {
        if (!applied.contains(migration.identifier)) {
            apply(database, migration);
        }
        // Tested for skipped migrations too: with a, b, c registered, b recorded and b as the
        // last, a runs, b is passed over and c is not reached.
        if (lastIdentifier && migration.identifier == *lastIdentifier) {
            return;
        }
    }
}

void DatabaseMigrator::apply(Database& database, const Migration& migration) const {
    ForeignKeysSuspended suspended(database);
    database.inTransaction(TransactionKind::immediate, [&] {
        migration.migrate(database);
        if (!database.fetchAll("PRAGMA foreign_key_check").empty()) {
            throw DatabaseError(SQLITE_CONSTRAINT_FOREIGNKEY,
                                "FOREIGN KEY constraint failed in migration " + migration.identifier);
        }
        database.execute(insertIdentifier, {migration.identifier});
    });
}

} // namespace tamsel
