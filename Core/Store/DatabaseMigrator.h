#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Store/Database.h"

namespace tamsel {

// Brings a schema up to date by running registered migrations in order, each at most
// once, and recording the identifier of each applied one in its bookkeeping table.
//
// Each migration runs in its own transaction together with the insertion of its
// identifier. Foreign-key enforcement is suspended while it runs and every foreign key
// is verified before it commits, so a migration may rebuild tables in any order but
// cannot leave a dangling reference. Recorded identifiers that no registered migration
// carries (written by a newer build) are left alone.
class DatabaseMigrator {
public:
    // The bookkeeping table: one text column, the identifier, as primary key.
    static constexpr std::string_view bookkeepingTable = "schema_migrations";

    void registerMigration(std::string identifier, std::function<void(Database&)> migrate);

    // The registered identifiers, in registration order.
    std::vector<std::string> identifiers() const;

    // Runs every registered migration not yet recorded, in order, up to and including
    // `lastIdentifier` when one is given. A failing migration is rolled back and its
    // error thrown; the ones before it stay applied.
    void migrate(Database& database, std::optional<std::string_view> lastIdentifier = std::nullopt) const;

    // Every identifier recorded in the file, known or not; empty when the bookkeeping
    // table does not exist.
    static std::set<std::string> appliedIdentifiers(Database& database);
    static bool hasBookkeepingTable(Database& database);

private:
    struct Migration {
        std::string identifier;
        std::function<void(Database&)> migrate;
    };

    void apply(Database& database, const Migration& migration) const;

    std::vector<Migration> migrations_;
};

} // namespace tamsel
