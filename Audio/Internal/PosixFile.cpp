/*
 * Wraps one POSIX descriptor, where -1 means that nothing is open. write() and writeAt() share one
 * loop, which differs only in whether an offset is carried along. Failed system calls end in
 * fail(), which reads errno and therefore has to run before anything else can change it.
 */
#include "Audio/Internal/PosixFile.h"

#include "Platform/Foundation/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tamsel::internal {
namespace {

// Takes the error by value, so building the message cannot disturb it.
[[noreturn]] void throwFileError(const char* step, const std::filesystem::path& path, int error) {
    throw platform::FileError(fmt::format("{} {}: {}", step, path.string(), std::strerror(error)));
}

} // namespace

PosixFile::PosixFile(const std::filesystem::path& path, int flags, unsigned mode) : path_(path) {
    do
        descriptor_ = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    while (descriptor_ < 0 && errno == EINTR);
    // A throw here skips the destructor, but there is no descriptor to close yet.
    if (descriptor_ < 0)
        fail("Cannot open");
}

PosixFile::~PosixFile() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
PosixFile::PosixFile(PosixFile&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

void PosixFile::fail(const char* step) const {
    throwFileError(step, path_, errno);
}

void PosixFile::write(const void* bytes, std::size_t count) {
    writeAll(bytes, count, std::nullopt);
}

void PosixFile::writeAt(const void* bytes, std::size_t count, std::int64_t offset) {
    writeAll(bytes, count, offset);
}

void PosixFile::writeAll(const void* bytes, std::size_t count, std::optional<std::int64_t> offset) {
    const auto* cursor = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = offset ? ::pwrite(descriptor_, cursor, count, static_cast<off_t>(*offset))
                                       : ::write(descriptor_, cursor, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write");
        }
        cursor += written;
        // The system may take fewer bytes than asked: after 60 of 100, the next round writes the
        // remaining 40 from 60 bytes further on.
        count -= static_cast<std::size_t>(written);
        if (offset)
            *offset += written;
    }
}

std::size_t PosixFile::readAt(void* bytes, std::size_t count, std::int64_t offset) {
    auto* cursor = static_cast<char*>(bytes);
    std::size_t total = 0;
    while (total < count) {
        const ssize_t got = ::pread(descriptor_, cursor + total, count - total, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot read");
        }
        // Zero means the end of the file, so the caller gets a short count instead of an error.
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
        offset += got;
    }
    return total;
}

std::int64_t PosixFile::seek(std::int64_t offset, int whence) {
    const off_t position = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
    if (position < 0)
        fail("Cannot seek in");
    return position;
}

// Growing the file fills the new part with zeros; the current position stays where it was in
// either case.
void PosixFile::truncate(std::int64_t length) {
    int result = 0;
    do
        result = ::ftruncate(descriptor_, static_cast<off_t>(length));
    while (result < 0 && errno == EINTR);
    if (result < 0)
        fail("Cannot resize");
}

std::int64_t PosixFile::size() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) < 0)
        fail("Cannot read the size of");
    return status.st_size;
}

// Asks about the open descriptor, not the path, so the answer holds even if the path now names
// another file.
bool PosixFile::isRegularFile() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) < 0)
        fail("Cannot read the attributes of");
    return S_ISREG(status.st_mode);
}

void PosixFile::close() {
    // Cleared before closing, so neither a second call nor the destructor can close a number the
    // system may have given to another file.
    const int descriptor = std::exchange(descriptor_, -1);
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (descriptor >= 0 && ::close(descriptor) < 0 && errno != EINTR)
        fail("Cannot close");
}

} // namespace tamsel::internal
