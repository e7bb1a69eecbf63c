/*
 * Keeps a JSON object of settings in memory and in step with its file. Public reads and changes
 * lock mutex_ and call refresh(), which reloads the file when its stamp differs from the cached
 * one. Changes are made on a copy that write() saves to disk before it becomes the cached state.
 * The typed getters go through object() and then check the JSON type.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/StandardDirectories.h"

namespace platform {
namespace {

constexpr mode_t defaultsFolderMode = 0700;
constexpr mode_t defaultsFileMode = 0600;

// Parsing with exceptions turned off yields a discarded value for malformed text; that and any
// non-object, such as a list, become an empty object.
nlohmann::json parsedDefaults(const std::string& text) {
    nlohmann::json values = nlohmann::json::parse(text, nullptr, false);
    if (values.is_discarded() || !values.is_object()) {
        return nlohmann::json::object();
    }
    return values;
}

// Creates the folder for the user alone; its parents get the usual permissions.
void makeDefaultsFolder(const std::filesystem::path& folder) {
    // A bare file name has no parent folder, so there is nothing to create.
    if (folder.empty() || std::filesystem::is_directory(folder)) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) {
        throw FileError(fmt::format("cannot create {}: {}", folder.parent_path().string(), error.message()));
    }
    // EEXIST is accepted because another process may create the folder after the check above.
    if (::mkdir(folder.c_str(), defaultsFolderMode) != 0 && errno != EEXIST) {
        throw FileError(fmt::format("cannot create {}: {}", folder.string(), std::strerror(errno)));
    }
}

} // namespace

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), values_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

// Defined here because the header only forward-declares the JSON type, and unique_ptr needs it
// complete to delete it.
UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(StandardDirectories::config() / mainBundleIdentifier() / "defaults.json");
    return defaults;
}

UserDefaults::FileStamp UserDefaults::stampOnDisk() const {
    struct stat status {};
    // A failed stat gives the default stamp, so a file that stays absent compares equal and is not
    // looked for again by reading.
    if (::stat(file_.c_str(), &status) != 0) {
        return {};
    }
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005.
    return {true, static_cast<std::uint64_t>(status.st_ino), static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

void UserDefaults::refresh() const {
    // Taken before the file is read: if the file is replaced in between, the older stamp is stored
    // and the next call reads again.
    const FileStamp stamp = stampOnDisk();
    // stamp_ is empty until the first load, so the first access gets past this test.
    if (stamp_ && *stamp_ == stamp) {
        return;
    }
    nlohmann::json values = nlohmann::json::object();
    if (stamp.exists) {
        try {
            values = parsedDefaults(readFile(file_));
        } catch (const FileError&) {
            // Unreadable counts as empty, like a file that is no JSON object.
        }
    }
    *values_ = std::move(values);
    stamp_ = stamp;
}

// Returns a copy, since a reference into values_ could change or dangle once the lock is released.
// mutex_ is not recursive, so the typed getters leave the locking to this method.
std::optional<nlohmann::json> UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    refresh();
    const auto found = values_->find(key);
    if (found == values_->end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    const std::optional<nlohmann::json> value = object(key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    const std::optional<nlohmann::json> value = object(key);
    if (!value || !value->is_number_integer()) {
        return std::nullopt;
    }
    // Unsigned values above the signed maximum would wrap to negative numbers: 9223372036854775808
    // gives nullopt instead.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    const std::optional<nlohmann::json> value = object(key);
    if (!value || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

void UserDefaults::set(std::string_view key, const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    refresh();
    // Working on a copy leaves the cached values as they were if write() throws.
    nlohmann::json values = *values_;
    values[std::string(key)] = value;
    write(values);
}

void UserDefaults::removeObject(std::string_view key) {
    std::lock_guard lock(mutex_);
    refresh();
    // An absent key returns early, so the file is not rewritten for nothing.
    if (!values_->contains(key)) {
        return;
    }
    nlohmann::json values = *values_;
    values.erase(std::string(key));
    write(values);
}

// Call with mutex_ held. The cache and stamp change only after the file is written, as a failure
// before that leaves by exception.
void UserDefaults::write(const nlohmann::json& values) {
    makeDefaultsFolder(file_.parent_path());
    // Ill-formed UTF-8 in a stored text is replaced rather than failing the write.
    writeFileAtomically(file_, values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                        defaultsFileMode);
    *values_ = values;
    stamp_ = stampOnDisk();
}

} // namespace platform
