/*
 * Answers questions about a process from the null signal and its entries under /proc. Each query
 * first checks the id, then reports an unusable id or an unreadable entry as false or nullopt, so
 * callers need not tell the two apart.
 */
#include "Platform/Foundation/Processes.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/types.h>
#include <unistd.h>

#include "Platform/Foundation/Utf8.h"

namespace platform::Processes {
namespace {

// Zero and negative ids would make kill address process groups, and one too large for pid_t could
// narrow to another process's id.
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
    // readlink writes no terminating zero, so the length it returned bounds the text.
    return repairedUtf8(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::optional<std::chrono::nanoseconds> startedSinceBoot(std::int64_t processIdentifier) {
    if (!isProcessIdentifier(processIdentifier)) {
        return std::nullopt;
    }
    std::ifstream file("/proc/" + std::to_string(processIdentifier) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    // The program's name, in parentheses, may hold spaces and parentheses itself: the fields that follow
    // start after the last ")", the process state being the third of the line and the start time the
    // twenty-second.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    // Skips 19 fields, the third to the twenty-first, so that the next read yields the start time.
    for (int index = 3; index < 22; ++index) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
    }
    unsigned long long ticks = 0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    // The upper bound on ticks keeps the multiplication by a billion within int64_t.
    if (!(fields >> ticks) || ticksPerSecond <= 0 ||
        ticks > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max() / 1'000'000'000)) {
        return std::nullopt;
    }
    // Multiplying before dividing keeps fractions of a second: 250 ticks at 100 a second give
    // 2,500,000,000 ns.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(ticks) * 1'000'000'000 / ticksPerSecond);
}

} // namespace platform::Processes
