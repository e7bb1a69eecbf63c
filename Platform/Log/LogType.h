#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The unified log's message types, least severe first. `notice` is the unified log's
// default type.
enum class LogType { debug, info, notice, error, fault };

// "debug", "info", "notice", "error" or "fault": the form the log file keeps.
std::string_view logTypeName(LogType type);
std::optional<LogType> logTypeFromName(std::string_view name);

} // namespace platform
