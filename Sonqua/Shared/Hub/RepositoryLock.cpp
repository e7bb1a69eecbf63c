/*
 * Guards a folder with a lock file, and a thread-local set of the lock files already held lets a
 * nested lock on the same thread pass without waiting.
 */
#include "Sonqua/Shared/Hub/RepositoryLock.h"

#include <set>

#include <fmt/format.h>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Hub/HubFiles.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// The folders this thread holds.
std::set<fs::path>& heldHere() {
    // Each thread sees just its own set, so a lock has to be destroyed on the thread that built
    // it.
    thread_local std::set<fs::path> held;
    return held;
}

const AppLogger& lockLogger() {
    static const AppLogger shared("DownloadUtils");
    return shared;
}

} // namespace

fs::path RepositoryLock::lockFile(const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    // A trailing slash leaves no filename: "/m/repo/" and "/m/repo" both give "/m/.repo.lock".
    const fs::path name = normal.has_filename() ? normal.filename() : normal.parent_path().filename();
    const fs::path parent = normal.has_filename() ? normal.parent_path() : normal.parent_path().parent_path();
    return parent / ("." + name.string() + ".lock");
}

RepositoryLock::RepositoryLock(const fs::path& folder, std::stop_token stop) : lockFile_(lockFile(folder)) {
    if (heldHere().contains(lockFile_)) {
        return;
    }
    HubFiles::createDirectories(lockFile_.parent_path());
    lock_.emplace(platform::ExclusiveFileLock::acquire(lockFile_, std::move(stop), [&folder] {
        lockLogger().info(fmt::format("Waiting for another load of {} to end", folder.string()));
    }));
    heldHere().insert(lockFile_);
}

RepositoryLock::~RepositoryLock() {
    // A nested lock has no lock_, so the entry stays until the outer one ends.
    if (lock_) {
        heldHere().erase(lockFile_);
    }
}

} // namespace sonqua
