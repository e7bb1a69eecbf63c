/*
 * Polls a pipe in short slices, checking between them whether the child has exited, and collects
 * bytes until a newline.
 */
#include "tests/Support/ServerAnnouncement.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamsel::testing {

std::optional<std::string> readServerAnnouncement(int reader, pid_t server,
                                                  std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // An exited server is reaped here, so the caller cannot wait for it again.
        if (::waitpid(server, &status, WNOHANG) == server) {
            return std::nullopt;
        }
        pollfd descriptor{reader, POLLIN, 0};
        if (::poll(&descriptor, 1, 50) <= 0) {
            continue;
        }
        char byte = 0;
        // One byte per read leaves whatever follows the newline in the pipe for later readers.
        const ssize_t got = ::read(reader, &byte, 1);
        if (got <= 0) {
            return std::nullopt;
        }
        if (byte == '\n') {
            return line;
        }
        line += byte;
    }
    return std::nullopt;
}

} // namespace tamsel::testing
