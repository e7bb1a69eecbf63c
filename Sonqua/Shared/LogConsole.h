#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"
#include "Sonqua/Shared/LogLevel.h"

namespace sonqua {

// The package's console line and the way it reaches standard error. AppLogger's mirror
// uses the static parts directly; an instance writes one line at a time.
class LogConsole {
public:
    // Writes the console line to standard error; when that fails, says so on standard output.
    void write(LogLevel level, const std::string& category, const std::string& message);

    // "[HH:mm:ss.SSS] [WARN] [Sonqua.<category>] <message>\n" with `time` in local time.
    static std::string line(LogLevel level, std::string_view category, std::string_view message,
                            platform::Date time);
    // One write(2) of the bytes to file descriptor 2; the reason when it fails.
    static std::optional<std::string> writeToStandardError(std::string_view bytes);

private:
    std::mutex mutex_;
};

} // namespace sonqua
