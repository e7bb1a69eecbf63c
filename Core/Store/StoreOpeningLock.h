#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Foundation/ExclusiveFileLock.h"

namespace tamsel {

// Keeps other processes from opening the store for writing while this one prepares, opens and migrates
// it: two copies of the app started together would otherwise meet each other's half-written header and
// half-applied migrations. The second waits for the first, then finds the file migrated. An exclusive
// lock on a lock file beside the store, released when the lock goes (or its process ends).
class StoreOpeningLock {
public:
    static constexpr const char* fileName = "tamsel.sqlite.lock";

    // Waits for the lock in `directory`, which exists. Where the lock file cannot be made or locked
    // (a file system without locks) there is no lock, and opening the store goes on as it would alone.
    explicit StoreOpeningLock(const std::filesystem::path& directory);

    bool held() const { return lock_.has_value(); }

private:
    std::optional<platform::ExclusiveFileLock> lock_;
};

} // namespace tamsel
