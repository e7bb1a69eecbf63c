#include "Platform/Foundation/ExclusiveFileLock.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/CancellationError.h"

namespace platform {

namespace {

// How often a waiter tries again: the other holder's work (a download, say) takes far longer.
constexpr std::chrono::milliseconds retryInterval(50);

// Whether the lock was had without waiting; false when another holder has it.
bool tryLock(const File& file) {
    while (::flock(file.descriptor(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return false;
        }
        if (errno != EINTR) {
            throw fileError("lock", file.path(), errno);
        }
    }
    return true;
}

// Whether the path still names the locked file: the holder before removed it as it let go otherwise.
bool namesLockedFile(const File& file) {
    struct stat locked {};
    struct stat named {};
    return ::fstat(file.descriptor(), &locked) == 0 && ::lstat(file.path().c_str(), &named) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// Sleeps for the retry interval; false when `stop` is requested first.
bool pause(const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    woken.wait_for(lock, stop, retryInterval, [] { return false; });
    return !stop.stop_requested();
}

} // namespace

ExclusiveFileLock ExclusiveFileLock::acquire(const std::filesystem::path& lockFile, std::stop_token stop,
                                             const std::function<void()>& onWait) {
    bool waited = false;
    for (;;) {
        File file(lockFile, O_RDWR | O_CREAT, 0600);
        while (!tryLock(file)) {
            if (!waited && onWait) {
                onWait();
            }
            waited = true;
            if (!pause(stop)) {
                throw CancellationError();
            }
        }
        if (namesLockedFile(file)) {
            return ExclusiveFileLock(std::move(file));
        }
    }
}

std::optional<ExclusiveFileLock> ExclusiveFileLock::tryAcquire(const std::filesystem::path& lockFile) {
    for (;;) {
        File file(lockFile, O_RDWR | O_CREAT, 0600);
        if (!tryLock(file)) {
            return std::nullopt;
        }
        if (namesLockedFile(file)) {
            return ExclusiveFileLock(std::move(file));
        }
    }
}

ExclusiveFileLock::~ExclusiveFileLock() {
    // Removed while still locked, so that nobody locks a file that is about to go.
    if (file_.isOpen()) {
        ::unlink(file_.path().c_str());
    }
}

} // namespace platform
