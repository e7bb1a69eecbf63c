/*
 * Formats a log message as one timestamped line and writes it to standard error, falling back to
 * standard output with the reason when that fails. The instance method holds its mutex over both
 * steps; the static functions take no lock.
 */
#include "Sonqua/Shared/LogConsole.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include <fmt/format.h>

namespace sonqua {

void LogConsole::write(LogLevel level, const std::string& category, const std::string& message) {
    std::lock_guard lock(mutex_);
    if (auto failure = writeToStandardError(line(level, category, message, platform::Date::now()))) {
        fmt::print(stdout, "Fatal: Failed to write to standard error. Underlying error: {}\n", *failure);
        std::fflush(stdout);
    }
}

std::string LogConsole::line(LogLevel level, std::string_view category, std::string_view message,
                             platform::Date time) {
    using namespace std::chrono;
    auto sinceEpoch = time.timePoint().time_since_epoch();
    // Floor rather than truncation keeps the milliseconds within 0 to 999 before 1970 too: -0.25 s
    // gives second -1 and 750 ms.
    auto wholeSeconds = floor<seconds>(sinceEpoch);
    auto millis = duration_cast<milliseconds>(sinceEpoch - wholeSeconds).count();
    std::time_t clock = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local{};
    ::localtime_r(&clock, &local);
    return fmt::format("[{:02}:{:02}:{:02}.{:03}] [{}] [Sonqua.{}] {}\n", local.tm_hour, local.tm_min,
                       local.tm_sec, millis, level.consoleLabel(), category, message);
}

std::optional<std::string> LogConsole::writeToStandardError(std::string_view bytes) {
    // One call, so lines from different threads never mix.
    while (::write(STDERR_FILENO, bytes.data(), bytes.size()) < 0) {
        // EINTR means a signal interrupted the call before any byte was written, so the same bytes
        // are tried again.
        if (errno != EINTR) {
            return std::string(std::strerror(errno));
        }
    }
    return std::nullopt;
}

} // namespace sonqua
