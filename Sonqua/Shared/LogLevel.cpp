/*
 * Checks integers before they become log levels and reads each level's console label and process
 * log type from a table. The table's order must follow the raw values, since both lookups index it
 * directly.
 */
#include "Sonqua/Shared/LogLevel.h"

#include <array>

namespace sonqua {
namespace {

struct LevelInfo {
    std::string_view consoleLabel;
    platform::LogType logType;
};

// Indexed by raw value.
constexpr std::array<LevelInfo, 6> levels{{
    {"DEBUG", platform::LogType::debug},
    {"INFO", platform::LogType::info},
    {"NOTICE", platform::LogType::notice},
    {"WARN", platform::LogType::error},
    {"ERROR", platform::LogType::error},
    {"FAULT", platform::LogType::fault},
}};

} // namespace

std::optional<LogLevel> LogLevel::fromRawValue(int rawValue) {
    // With six levels, 0 to 5 pass, while -1 and 6 give nullopt.
    if (rawValue < 0 || rawValue >= static_cast<int>(levels.size())) {
        return std::nullopt;
    }
    return LogLevel(static_cast<Case>(rawValue));
}

std::string_view LogLevel::consoleLabel() const {
    return levels[rawValue()].consoleLabel;
}

platform::LogType LogLevel::logType() const {
    return levels[rawValue()].logType;
}

} // namespace sonqua
