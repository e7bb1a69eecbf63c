#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// The user's settings of one application, as typed values under text keys: one JSON object in
// $XDG_CONFIG_HOME/<bundle identifier>/defaults.json, in a folder (0700) and a file (0600) only the user
// can read. Values keep their JSON types, so an integer reads back as an integer and a list as a list.
// Every change rewrites the file atomically from its latest contents, and reads pick up what another
// process wrote meanwhile. A file that is not a JSON object reads as empty and is replaced by the next
// change. Thread-safe.
class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The running program's defaults, under its bundle identifier (mainBundleIdentifier()).
    static UserDefaults& standard();

    const std::filesystem::path& file() const { return file_; }

    // The stored value, of whatever type; nullopt when the key has none.
    std::optional<nlohmann::json> object(std::string_view key) const;
    // The value when it has that type (an integer is a JSON integer: not 1.5, not true); else nullopt.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;

    // Stores `value` under `key`. Throws FileError when the file cannot be written; nothing changes then.
    void set(std::string_view key, const nlohmann::json& value);
    // Removes the key's value, if it has one. Throws FileError like set().
    void removeObject(std::string_view key);

private:
    // What identifies one version of the file on disk; equal stamps mean the cached values are current.
    struct FileStamp {
        bool exists = false;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };

    FileStamp stampOnDisk() const;
    // Re-reads the file when it changed since the last read; call with mutex_ held.
    void refresh() const;
    void write(const nlohmann::json& values);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<nlohmann::json> values_;
    mutable std::optional<FileStamp> stamp_;
};

} // namespace platform
