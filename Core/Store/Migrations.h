#pragma once

#include <string_view>

#include "Core/Store/DatabaseMigrator.h"

namespace tamsel {

// The store's schema as fifteen migrations, "v1" to "v15". They are fixed for good:
// a store made from an empty file and one migrated step by step over several builds
// must end up with the same schema, so a change is always a new migration.
struct Migrations {
    Migrations() = delete;

    // Registers all of them, in order, each as SQL scripts run without arguments.
    static void registerAll(DatabaseMigrator& migrator);
    // Whether a read-only reader needs the migration applied: one that only adds an index makes reads
    // faster, and a store the app has not opened since it was added reads as well without it.
    static bool readersNeed(std::string_view identifier);
};

} // namespace tamsel
