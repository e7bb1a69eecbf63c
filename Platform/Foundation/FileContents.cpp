/*
 * Reads a file to its end in fixed chunks without asking for its size first, so a file that
 * reports no size still comes back whole; a failed open or read leaves as a FileError worded from
 * errno.
 */
#include "Platform/Foundation/FileContents.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Foundation/Error.h"

namespace platform {
namespace {

[[noreturn]] void failReadingFileContents(const std::filesystem::path& path, int error) {
    throw FileError(fmt::format("cannot read {}: {}", path.string(), std::strerror(error)));
}

// Closes the descriptor on every way out, a failed allocation included.
struct ReadDescriptor {
    int fd;
    ~ReadDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

std::string readFileContents(const std::filesystem::path& path) {
    const ReadDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        failReadingFileContents(path, errno);
    }
    std::string contents;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count < 0) {
            // A signal that arrives before any byte was read ends the call with EINTR; the
            // position has not moved, so repeating the read loses nothing.
            if (errno == EINTR) {
                continue;
            }
            failReadingFileContents(path, errno);
        }
        if (count == 0) {
            return contents;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace platform
