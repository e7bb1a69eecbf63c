#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"
#include "Platform/Log/LogType.h"

namespace platform {

// One logged message as every sink sees it. The message is final text: private
// arguments have already been replaced by "<private>".
struct LogEntry {
    Date date;
    LogType type = LogType::notice;
    std::string subsystem;
    std::string category;
    std::string message;
    // The app and the command-line tool share one log file; this tells their entries apart.
    int processID = 0;

    // One JSON object on one line (no line feed). The time keeps whole milliseconds;
    // bytes that are not UTF-8 become U+FFFD.
    std::string jsonLine() const;
    // Reads a line written by jsonLine(); nullopt for anything else, such as a line torn by a crash.
    static std::optional<LogEntry> fromJSONLine(std::string_view line);

    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

} // namespace platform
