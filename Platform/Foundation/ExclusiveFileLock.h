#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

#include "Platform/Foundation/File.h"

namespace platform {

// An exclusive lock on a lock file (flock(2)), held while the object lives: between processes, and between
// holders in one process alike. The lock file is there only while the lock is held or waited for: the
// holder removes it as it lets go, and a waiter that then finds its file gone takes the lock on a fresh one,
// so that two holders never hold locks on different files of the same name.
class ExclusiveFileLock {
public:
    // Waits until the lock is had, calling `onWait` once if another holder has it first. Throws
    // CancellationError when `stop` is requested while it waits, FileError when the lock file cannot be
    // made or locked.
    static ExclusiveFileLock acquire(const std::filesystem::path& lockFile, std::stop_token stop,
                                     const std::function<void()>& onWait = {});
    // The lock without waiting: nothing while another holder has it. Throws FileError as acquire does.
    static std::optional<ExclusiveFileLock> tryAcquire(const std::filesystem::path& lockFile);

    ~ExclusiveFileLock();
    ExclusiveFileLock(ExclusiveFileLock&& other) noexcept = default;
    ExclusiveFileLock& operator=(ExclusiveFileLock&&) = delete;
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

private:
    explicit ExclusiveFileLock(File file) : file_(std::move(file)) {}

    File file_;
};

} // namespace platform
