/*
 * Runs std::filesystem steps through their error_code overloads, so that a failure arrives as a
 * value. Steps that change the disk turn it into a platform error, while queries and reads fold it
 * into a plain answer such as false, 0 or an absent value. No state is kept between calls.
 */
#include "Sonqua/Shared/Hub/HubFiles.h"

#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"

namespace sonqua {

namespace fs = std::filesystem;

bool HubFiles::exists(const fs::path& path) {
    std::error_code error;
    // The left operand makes the call that sets error, so it must stay first. A lookup that fails,
    // for lack of permission say, counts as absent.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

bool HubFiles::isRealDirectory(const fs::path& path) {
    std::error_code error;
    // A link to a directory has type symlink and gives false.
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

void HubFiles::createDirectories(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        throw platform::fileError("create the folder", path, error);
    }
}

void HubFiles::createDirectory(const fs::path& path) {
    std::error_code error;
    // Unlike create_directories, this needs the parent to exist; a directory already there is no
    // error in either.
    fs::create_directory(path, error);
    if (error) {
        throw platform::fileError("create the folder", path, error);
    }
}

void HubFiles::removeAll(const fs::path& path) {
    std::error_code error;
    // A missing path is no error. A failure part way leaves the rest of the tree in place.
    fs::remove_all(path, error);
    if (error) {
        throw platform::fileError("remove", path, error);
    }
}

void HubFiles::remove(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    if (error) {
        throw platform::fileError("remove", path, error);
    }
}

void HubFiles::removeIgnoringErrors(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

void HubFiles::rename(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
        throw platform::FileError(
            fmt::format("cannot move {} to {}: {}", from.string(), to.string(), error.message()));
    }
}

std::int64_t HubFiles::fileSize(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // On error file_size returns the largest unsigned value, which the cast would turn into -1. An
    // empty file also gives 0, so looksDamaged asks exists first.
    return error ? 0 : static_cast<std::int64_t>(size);
}

std::optional<std::string> HubFiles::read(const fs::path& path) {
    std::error_code error;
    // Follows links, so a link to a regular file is read.
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    try {
        return platform::readFile(path);
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

std::optional<std::string> HubFiles::readPrefix(const fs::path& path, std::size_t count) {
    try {
        platform::File file = platform::File::openForReading(path);
        std::string bytes(count, '\0');
        // Shrinks the buffer to what was read: a 10-byte file with count 512 gives 10 bytes.
        bytes.resize(file.read(bytes.data(), count));
        return bytes;
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

fs::path HubFiles::appendingExtension(const fs::path& path, std::string_view extension) {
    fs::path result = path;
    // += joins without a separator, where /= would add one.
    result += ".";
    result += std::string(extension);
    return result;
}

} // namespace sonqua
