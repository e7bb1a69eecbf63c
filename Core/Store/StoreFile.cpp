#include "Core/Store/StoreFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "Core/Store/StoreOpenError.h"
#include "Platform/Foundation/Error.h"

namespace tamsel {

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path, int error) {
    throw platform::FileError(what + " " + path.string() + ": " + std::strerror(error));
}

// The data folder, created private and narrowed to private if it existed wider. Only access for
// others is taken away: a folder its owner made read-only stays read-only, and is refused.
void prepareDataFolder(const std::filesystem::path& directory, const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path parent = directory.parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
        if (error) {
            throwFileError("cannot create folder", parent, error.value());
        }
    }
    if (::mkdir(directory.c_str(), folderMode) != 0 && errno != EEXIST) {
        if (errno == EACCES || errno == EROFS) {
            throw StoreOpenError(StoreOpenError::readOnly, file);
        }
        throwFileError("cannot create folder", directory, errno);
    }
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        throwFileError("cannot read folder", directory, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        throwFileError("not a folder:", directory, ENOTDIR);
    }
    // The write-ahead log and its index are created beside the file.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        throw StoreOpenError(StoreOpenError::readOnly, file);
    }
    const mode_t permissions = status.st_mode & 07777;
    if ((permissions & ~folderMode) != 0 && ::chmod(directory.c_str(), permissions & folderMode) != 0) {
        throwFileError("cannot restrict folder", directory, errno);
    }
}

// The database file, created owner-only before SQLite opens it (SQLite itself would
// create it world-readable, and its journal files take the file's permissions).
void createFile(const std::filesystem::path& file) {
    int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode);
    if (descriptor < 0) {
        if (errno == EACCES || errno == EROFS || errno == EPERM) {
            throw StoreOpenError(StoreOpenError::readOnly, file);
        }
        throwFileError("cannot open", file, errno);
    }
    int result = ::fchmod(descriptor, fileMode);
    int error = errno;
    ::close(descriptor);
    if (result != 0) {
        throwFileError("cannot restrict", file, error);
    }
}

std::uint32_t bigEndian(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < count; ++index) {
        value = value << 8 | bytes[index];
    }
    return value;
}

// Refuses a file that is no SQLite database, or one shorter than its own header says, before SQLite
// writes anything to it (switching the journal mode rewrites the header). An empty file is a new store.
void refuseDamagedFile(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throwFileError("cannot open", file, errno);
    }
    struct stat status {};
    unsigned char header[100];
    const bool statted = ::fstat(descriptor, &status) == 0;
    const ssize_t length = statted && status.st_size > 0 ? ::pread(descriptor, header, sizeof header, 0) : 0;
    const int error = errno;
    ::close(descriptor);
    if (!statted || length < 0) {
        throwFileError("cannot read", file, error);
    }
    if (status.st_size == 0) {
        return;
    }
    static constexpr char magic[] = "SQLite format 3";
    if (length < static_cast<ssize_t>(sizeof header) || std::memcmp(header, magic, sizeof magic) != 0) {
        throw StoreOpenError(StoreOpenError::damaged, file);
    }
    // The page size is a power of two from 512 to 65536, where 65536 is written as 1.
    std::uint32_t pageSize = bigEndian(header + 16, 2);
    pageSize = pageSize == 1 ? 65536 : pageSize;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        throw StoreOpenError(StoreOpenError::damaged, file);
    }
    // The page count is to be trusted when the version it was written by is the file's last change.
    const std::uint32_t pageCount = bigEndian(header + 28, 4);
    const bool countValid = bigEndian(header + 92, 4) == bigEndian(header + 24, 4);
    if (countValid &&
        static_cast<std::uintmax_t>(status.st_size) < static_cast<std::uintmax_t>(pageCount) * pageSize) {
        throw StoreOpenError(StoreOpenError::damaged, file);
    }
}

} // namespace

void StoreFile::prepareFolder(const std::filesystem::path& directory, const std::filesystem::path& file) {
    prepareDataFolder(directory, file);
}

void StoreFile::prepareFile(const std::filesystem::path& file) {
    createFile(file);
    refuseDamagedFile(file);
}

bool StoreFile::exists(const std::filesystem::path& file) {
    std::error_code error;
    bool exists = std::filesystem::exists(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throwFileError("cannot read", file, error.value());
    }
    return exists;
}

} // namespace tamsel
