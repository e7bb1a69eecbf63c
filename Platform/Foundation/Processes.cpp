#include "Platform/Foundation/Processes.h"

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

#include "Platform/Foundation/Utf8.h"

namespace platform::Processes {
namespace {

bool isProcessIdentifier(std::int64_t processIdentifier) {
    return processIdentifier > 0 && processIdentifier <= std::numeric_limits<pid_t>::max();
}

} // namespace

bool exists(std::int64_t processIdentifier) {
    if (!isProcessIdentifier(processIdentifier)) {
        return false;
    }
    return ::kill(static_cast<pid_t>(processIdentifier), 0) == 0 || errno == EPERM;
}

std::optional<std::string> executablePath(std::int64_t processIdentifier) {
    if (!isProcessIdentifier(processIdentifier)) {
        return std::nullopt;
    }
    const std::string link = "/proc/" + std::to_string(processIdentifier) + "/exe";
    char buffer[1024];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0) {
        return std::nullopt;
    }
    return repairedUtf8(std::string_view(buffer, static_cast<std::size_t>(length)));
}

} // namespace platform::Processes
