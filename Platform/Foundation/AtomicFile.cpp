#include "Platform/Foundation/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UUID.h"

namespace platform {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const char* step, int error) {
    throw FileError(fmt::format("{} {}: {}", step, path.string(), std::strerror(error)));
}

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
    std::filesystem::path temporary = path;
    temporary += "." + UUID::random().uuidString() + ".tmp";

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        fail(temporary, "cannot create", errno);

    auto abandon = [&](const char* step) {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(path, step, error);
    };

    const char* data = contents.data();
    std::size_t remaining = contents.size();
    while (remaining > 0) {
        ssize_t written = ::write(fd, data, remaining);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            abandon("cannot write");
        }
        data += written;
        remaining -= static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0)
        abandon("cannot flush");
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail(path, "cannot close", error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail(path, "cannot replace", error);
    }
    // Make the rename itself durable.
    if (int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace platform
