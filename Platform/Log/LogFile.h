#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Log/LogEntry.h"

namespace platform {

// The log on disk: "tamsel.log" with one JSON line per entry, and the previous file
// "tamsel.log.1". When the next line would take the current file past the size limit,
// it becomes the previous one (the older previous file is dropped), so the folder holds
// at most about two limits of the newest entries. Several processes may share the folder:
// every append, rotation and read holds an advisory lock on "tamsel.log.lock".
class LogFile {
public:
    static constexpr std::uintmax_t defaultSizeLimit = 2 * 1024 * 1024;

    explicit LogFile(std::filesystem::path directory, std::uintmax_t sizeLimit = defaultSizeLimit)
        : directory_(std::move(directory)), sizeLimit_(sizeLimit) {}

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path currentPath() const { return directory_ / "tamsel.log"; }
    std::filesystem::path previousPath() const { return directory_ / "tamsel.log.1"; }

    // Appends the entry as one line, creating the folder when needed. Never throws:
    // when the disk refuses, the entry is lost.
    void append(const LogEntry& entry) const noexcept;

    // Entries dated `since` or later, of `subsystem` when one is given, in the order they
    // were written (previous file first). Lines that do not read back are skipped; missing
    // files hold no entries. Throws FileError when a file exists but cannot be read.
    std::vector<LogEntry> entries(Date since, const std::optional<std::string>& subsystem) const;

private:
    std::filesystem::path directory_;
    std::uintmax_t sizeLimit_;
};

} // namespace platform
