#include "Platform/Log/LogFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <fmt/format.h>

#include "Platform/Foundation/Error.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

Descriptor openFile(const fs::path& path, int flags) {
    for (;;) {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EINTR)
            return Descriptor(fd);
    }
}

// The lock serialises appends and rotations across threads and processes: each call
// opens its own descriptor, and flock locks conflict between descriptors.
Descriptor lockedFolder(const fs::path& directory, int operation) {
    Descriptor lock = openFile(directory / "tamsel.log.lock", O_RDWR | O_CREAT);
    if (!lock)
        return lock;
    while (::flock(lock.get(), operation) != 0)
        if (errno != EINTR)
            return Descriptor();
    return lock;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

[[noreturn]] void failReading(const fs::path& path, int error) {
    throw FileError(fmt::format("cannot read {}: {}", path.string(), std::strerror(error)));
}

// The whole file; nullopt when it does not exist.
std::optional<std::string> readFile(const fs::path& path) {
    Descriptor file = openFile(path, O_RDONLY);
    if (!file) {
        if (errno == ENOENT)
            return std::nullopt;
        failReading(path, errno);
    }
    std::string contents;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failReading(path, errno);
        }
        if (count == 0)
            return contents;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace

void LogFile::append(const LogEntry& entry) const noexcept {
    try {
        std::string line = entry.jsonLine() + '\n';
        Descriptor lock = lockedFolder(directory_, LOCK_EX);
        if (!lock) {
            std::error_code ignored;
            fs::create_directories(directory_, ignored);
            lock = lockedFolder(directory_, LOCK_EX);
            if (!lock)
                return;
        }
        Descriptor file = openFile(currentPath(), O_WRONLY | O_CREAT | O_APPEND);
        if (!file)
            return;
        struct stat status {};
        if (::fstat(file.get(), &status) == 0 && status.st_size > 0 &&
            static_cast<std::uintmax_t>(status.st_size) + line.size() > sizeLimit_) {
            if (::rename(currentPath().c_str(), previousPath().c_str()) == 0) {
                file = openFile(currentPath(), O_WRONLY | O_CREAT | O_APPEND);
                if (!file)
                    return;
            }
        }
        writeAll(file.get(), line);
    } catch (...) {
        // Logging must not fail the caller; the entry is lost.
    }
}

std::vector<LogEntry> LogFile::entries(Date since, const std::optional<std::string>& subsystem) const {
    // Without the lock (a read-only folder) a concurrent rotation may hide a few lines; that is all.
    Descriptor lock = lockedFolder(directory_, LOCK_SH);
    std::vector<LogEntry> result;
    for (const fs::path& path : {previousPath(), currentPath()}) {
        std::optional<std::string> contents = readFile(path);
        if (!contents)
            continue;
        std::string_view rest = *contents;
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            auto entry = LogEntry::fromJSONLine(line);
            if (!entry || entry->date < since || (subsystem && entry->subsystem != *subsystem))
                continue;
            result.push_back(std::move(*entry));
        }
    }
    return result;
}

} // namespace platform
