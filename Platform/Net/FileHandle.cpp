/*
 * Wraps one POSIX descriptor opened for writing, where -1 means that none is held. Both factories
 * go through the same open helper, and a failure to open, write, seek, truncate or explicitly
 * close becomes a FileError built from errno. Ownership moves with the object, so a descriptor is
 * closed once: by close(), by destruction or by being assigned over.
 */
#include "Platform/Net/FileHandle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include <fmt/format.h>

#include "Platform/Foundation/Error.h"

namespace platform {

namespace {

[[noreturn]] void fail(const char* step, const std::filesystem::path& path, int error) {
    throw FileError(fmt::format("cannot {} {}: {}", step, path.string(), std::strerror(error)));
}

int openOrFail(const std::filesystem::path& path, int flags, mode_t mode, const char* step) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (descriptor < 0)
        fail(step, path, errno);
    return descriptor;
}

} // namespace

FileHandle::FileHandle(int descriptor, std::filesystem::path path)
    : descriptor_(descriptor), path_(std::move(path)) {}

FileHandle::~FileHandle() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Moving onto itself would otherwise close the descriptor and then keep its number.
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

FileHandle FileHandle::openForWriting(const std::filesystem::path& path) {
    // Without O_TRUNC an existing file keeps its bytes and writing starts at offset 0, over them;
    // seekToEnd() or truncate() changes that.
    return FileHandle(openOrFail(path, O_WRONLY | O_CREAT, 0666, "open"), path);
}

FileHandle FileHandle::createExclusive(const std::filesystem::path& path) {
    return FileHandle(openOrFail(path, O_WRONLY | O_CREAT | O_EXCL, 0600, "create"), path);
}

void FileHandle::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", path_, errno);
        }
        // A write may take only part: of 10 bytes with 4 taken, the other 6 go round again.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FileHandle::seekToEnd() {
    if (::lseek(descriptor_, 0, SEEK_END) < 0)
        fail("seek in", path_, errno);
}

void FileHandle::truncate() {
    // ftruncate leaves the offset alone; without the seek back, the next write could leave a gap
    // of zeros before it.
    if (::ftruncate(descriptor_, 0) != 0 || ::lseek(descriptor_, 0, SEEK_SET) < 0)
        fail("truncate", path_, errno);
}

void FileHandle::close() {
    if (descriptor_ < 0)
        return;
    // Forgotten before closing, so that the destructor cannot close the same number again after a
    // failure; by then it may belong to another file.
    const int descriptor = std::exchange(descriptor_, -1);
    if (::close(descriptor) != 0)
        fail("close", path_, errno);
}

} // namespace platform
