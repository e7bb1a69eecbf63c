/*
 * Owns a file descriptor and turns failed system calls into FileErrors that name the step, the
 * path and the system's reason. Reads and writes funnel into readAll and writeAll, which loop over
 * partial transfers and interrupted calls, so callers see whole transfers. A descriptor of -1
 * marks a File that holds nothing, after a move or close(). readFile builds on these to load a
 * whole file under a size limit.
 */
#include "Platform/Foundation/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <fmt/format.h>

#include "Platform/Foundation/Error.h"

namespace platform {

namespace {

// open(2), retried when interrupted; -1 with errno set on failure.
int openDescriptor(const std::filesystem::path& path, int flags, unsigned mode) {
    int descriptor = -1;
    do {
        // O_CLOEXEC is added to every open so that the descriptor is not inherited by a program
        // this process executes.
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

} // namespace

FileError fileError(std::string_view step, const std::filesystem::path& path, std::error_code reason) {
    return FileError(fmt::format("cannot {} {}: {}", step, path.string(), reason.message()), reason);
}

FileError fileError(std::string_view step, const std::filesystem::path& path, int errorNumber) {
    // The generic category lets callers compare the reason with std::errc values.
    return fileError(step, path, std::error_code(errorNumber, std::generic_category()));
}

File::File(const std::filesystem::path& path, int flags, unsigned mode) : path_(path) {
    // Opened after the path is copied, so that errno still holds open's reason below.
    descriptor_ = openDescriptor(path, flags, mode);
    // Throwing from the constructor means the destructor does not run, which is fine as there is
    // no descriptor to close.
    if (descriptor_ < 0) {
        fail((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0 ? "create" : "open");
    }
}

File::~File() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// The source is left with -1, which its destructor skips, so one object at a time owns the
// descriptor.
File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the very descriptor it is meant to keep.
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

File File::openForReading(const std::filesystem::path& path) {
    return File(path, O_RDONLY);
}

File File::openForWriting(const std::filesystem::path& path) {
    return File(path, O_WRONLY | O_CREAT, 0666);
}

File File::createExclusive(const std::filesystem::path& path) {
    return File(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
}

// Reads errno, so it has to be called directly after the failing call, before anything else can
// overwrite it.
void File::fail(const char* step) const {
    throw fileError(step, path_, errno);
}

std::size_t File::read(void* bytes, std::size_t count) {
    return readAll(bytes, count, nullptr);
}

std::size_t File::readAt(void* bytes, std::size_t count, std::int64_t offset) {
    return readAll(bytes, count, &offset);
}

// With a null `offset` this reads from the descriptor's own position and advances it; otherwise
// pread leaves that position alone. It goes on until `count` bytes are in or the file ends, so a
// result below `count` means the end was reached.
std::size_t File::readAll(void* bytes, std::size_t count, const std::int64_t* offset) {
    auto* cursor = static_cast<char*>(bytes);
    std::size_t total = 0;
    while (total < count) {
        const ssize_t got = offset != nullptr ? ::pread(descriptor_, cursor + total, count - total,
                                                        static_cast<off_t>(*offset) + total)
                                              : ::read(descriptor_, cursor + total, count - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read");
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    return total;
}

void File::write(std::string_view bytes) {
    writeAll(bytes.data(), bytes.size(), nullptr);
}

void File::write(const void* bytes, std::size_t count) {
    writeAll(bytes, count, nullptr);
}

void File::writeAt(const void* bytes, std::size_t count, std::int64_t offset) {
    writeAll(bytes, count, &offset);
}

// The system may take only part of the bytes: if 60 of 100 are written, the next round starts at
// byte 60 with 40 left, and at `offset` + 60 when an offset is given. After a failure the parts
// already written stay in the file.
void File::writeAll(const void* bytes, std::size_t count, const std::int64_t* offset) {
    const auto* cursor = static_cast<const char*>(bytes);
    std::size_t total = 0;
    while (total < count) {
        const ssize_t written = offset != nullptr ? ::pwrite(descriptor_, cursor + total, count - total,
                                                             static_cast<off_t>(*offset) + total)
                                                  : ::write(descriptor_, cursor + total, count - total);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write");
        }
        total += static_cast<std::size_t>(written);
    }
}

std::int64_t File::seek(std::int64_t offset, int whence) {
    const off_t position = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
    if (position < 0) {
        fail("seek in");
    }
    return position;
}

std::int64_t File::seekToEnd() {
    return seek(0, SEEK_END);
}

void File::truncate(std::int64_t length) {
    int result = 0;
    do {
        result = ::ftruncate(descriptor_, static_cast<off_t>(length));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        fail("truncate");
    }
}

std::int64_t File::size() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) < 0) {
        fail("read the size of");
    }
    return status.st_size;
}

bool File::isRegularFile() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) < 0) {
        fail("read the attributes of");
    }
    return S_ISREG(status.st_mode);
}

void File::sync() {
    int result = 0;
    do {
        result = ::fsync(descriptor_);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        fail("flush");
    }
}

void File::close() {
    // Given up before the call, so that neither a second close() nor the destructor, after a
    // throw, closes a number the system may have handed out again.
    const int descriptor = std::exchange(descriptor_, -1);
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (descriptor >= 0 && ::close(descriptor) < 0 && errno != EINTR) {
        fail("close");
    }
}

std::string readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    const auto tooLarge = [&] {
        return FileError(
            fmt::format("cannot read {}: the file is larger than {} bytes", path.string(), maxBytes));
    };
    std::string contents;
    try {
        File file = File::openForReading(path);
        // Files of /proc report no size, so the limit is also kept while reading.
        const auto size = static_cast<std::uint64_t>(file.size());
        if (size > maxBytes) {
            throw tooLarge();
        }
        // Only saves reallocations; the loop below reads to the end whatever size was reported.
        contents.reserve(static_cast<std::size_t>(size));
        char buffer[64 * 1024];
        while (const std::size_t got = file.read(buffer, sizeof buffer)) {
            // `contents` never exceeds `maxBytes`, so this subtraction cannot wrap, whereas adding
            // `got` to the size could overflow for a huge limit. With a limit of 100000 and 65536
            // bytes held, a further 34464 are accepted and 34465 are not.
            if (got > maxBytes - contents.size()) {
                throw tooLarge();
            }
            contents.append(buffer, got);
        }
    } catch (const FileError& error) {
        // Whatever step failed, the caller asked to read the file.
        if (!error.systemError()) {
            throw;
        }
        throw fileError("read", path, error.systemError());
    }
    return contents;
}

} // namespace platform
