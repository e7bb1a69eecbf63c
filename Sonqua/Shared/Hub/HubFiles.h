#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sonqua {

// The file-system steps of the download stack. Failures throw platform::FileError naming the step and
// the path; the "ignoring" forms swallow them.
struct HubFiles {
    HubFiles() = delete;

    // Anything at the path, a dangling link included (links are not followed).
    static bool exists(const std::filesystem::path& path);
    static bool isRealDirectory(const std::filesystem::path& path);
    static void createDirectories(const std::filesystem::path& path);
    static void createDirectory(const std::filesystem::path& path);
    static void removeAll(const std::filesystem::path& path);
    static void remove(const std::filesystem::path& path);
    static void removeIgnoringErrors(const std::filesystem::path& path);
    static void rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // The size of a regular file; 0 when it is missing or unreadable.
    static std::int64_t fileSize(const std::filesystem::path& path);
    // The whole file; absent when it cannot be read.
    static std::optional<std::string> read(const std::filesystem::path& path);
    // At most `count` bytes from the start; absent when the file cannot be read.
    static std::optional<std::string> readPrefix(const std::filesystem::path& path, std::size_t count);
    // `path` with ".<extension>" appended: "a.bin" becomes "a.bin.partial".
    static std::filesystem::path appendingExtension(const std::filesystem::path& path,
                                                    std::string_view extension);
};

} // namespace sonqua
