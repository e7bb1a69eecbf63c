#include "Platform/Log/LogFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <system_error>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The lock serialises appends and rotations across threads and processes: each call
// opens its own descriptor, and flock locks conflict between descriptors. Absent when
// the lock file cannot be opened or locked.
std::optional<File> lockedFolder(const fs::path& directory, int operation) {
    try {
        File lock(directory / "tamsel.log.lock", O_RDWR | O_CREAT);
        while (::flock(lock.descriptor(), operation) != 0) {
            if (errno != EINTR) {
                return std::nullopt;
            }
        }
        return lock;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// The whole file; nullopt when it does not exist.
std::optional<std::string> logFileContents(const fs::path& path) {
    try {
        return readFile(path);
    } catch (const FileError& error) {
        if (error.systemError() == std::errc::no_such_file_or_directory) {
            return std::nullopt;
        }
        throw;
    }
}

} // namespace

void LogFile::append(const LogEntry& entry) const noexcept {
    try {
        std::string line = entry.jsonLine() + '\n';
        std::optional<File> lock = lockedFolder(directory_, LOCK_EX);
        if (!lock) {
            std::error_code ignored;
            fs::create_directories(directory_, ignored);
            lock = lockedFolder(directory_, LOCK_EX);
            if (!lock) {
                return;
            }
        }
        constexpr int appending = O_WRONLY | O_CREAT | O_APPEND;
        File file(currentPath(), appending);
        const auto size = static_cast<std::uintmax_t>(file.size());
        if (size > 0 && size + line.size() > sizeLimit_ &&
            std::rename(currentPath().c_str(), previousPath().c_str()) == 0) {
            file = File(currentPath(), appending);
        }
        file.write(line);
    } catch (...) {
        // Logging must not fail the caller; the entry is lost.
    }
}

std::vector<LogEntry> LogFile::entries(Date since, const std::optional<std::string>& subsystem) const {
    // Without the lock (a read-only folder) a concurrent rotation may hide a few lines; that is all.
    const std::optional<File> lock = lockedFolder(directory_, LOCK_SH);
    std::vector<LogEntry> result;
    for (const fs::path& path : {previousPath(), currentPath()}) {
        std::optional<std::string> contents = logFileContents(path);
        if (!contents) {
            continue;
        }
        std::string_view rest = *contents;
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            auto entry = LogEntry::fromJSONLine(line);
            if (!entry || entry->date < since || (subsystem && entry->subsystem != *subsystem)) {
                continue;
            }
            result.push_back(std::move(*entry));
        }
    }
    return result;
}

} // namespace platform
