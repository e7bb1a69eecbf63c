#pragma once

#include "Core/Store/DatabaseMigrator.h"

namespace tamsel {

// The store's schema as fourteen migrations, "v1" to "v14". They are fixed for good:
// a store made from an empty file and one migrated step by step over several builds
// must end up with the same schema, so a change is always a new migration.
struct Migrations {
    Migrations() = delete;

    // Registers all of them, in order, each as SQL scripts run without arguments.
    static void registerAll(DatabaseMigrator& migrator);
};

} // namespace tamsel
