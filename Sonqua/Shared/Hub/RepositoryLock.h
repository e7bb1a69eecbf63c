#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>

#include "Platform/Foundation/ExclusiveFileLock.h"

namespace sonqua {

// One holder at a time for a repository folder of the model cache, across processes (two copies of the app
// on one data folder, or the app beside a test run) and threads alike: the holder checks the folder,
// downloads into it, assembles its bundles, loads them and repairs them, so that nobody sets a bundle aside
// while another writes it, or loads one half written. The lock file lies beside the folder, not in it,
// since a stale folder is wiped whole. A thread that holds a folder's lock already holds it again for
// nothing, so that a load that downloads through the same hub calls does not wait for itself.
class RepositoryLock {
public:
    // Waits until `folder` is this thread's, logging once that it waits. Throws CancellationError when `stop`
    // is requested meanwhile, and the file system's error where the lock file cannot be made.
    RepositoryLock(const std::filesystem::path& folder, std::stop_token stop);
    ~RepositoryLock();
    RepositoryLock(const RepositoryLock&) = delete;
    RepositoryLock& operator=(const RepositoryLock&) = delete;

    // The lock file of `folder`.
    static std::filesystem::path lockFile(const std::filesystem::path& folder);

private:
    std::filesystem::path lockFile_;
    // None where this thread held the folder already.
    std::optional<platform::ExclusiveFileLock> lock_;
};

} // namespace sonqua
