/*
 * Turns log types into names and back through one table, so the two directions cannot disagree.
 */
#include "Platform/Log/LogType.h"

#include <array>
#include <utility>

namespace platform {
namespace {

constexpr std::array<std::pair<LogType, std::string_view>, 5> logTypeNames{{
    {LogType::debug, "debug"},
    {LogType::info, "info"},
    {LogType::notice, "notice"},
    {LogType::error, "error"},
    {LogType::fault, "fault"},
}};

} // namespace

std::string_view logTypeName(LogType type) {
    for (const auto& [candidate, name] : logTypeNames) {
        if (candidate == type) {
            return name;
        }
    }
    // Reached only by a value outside the table, such as an integer cast to LogType.
    return "notice";
}

std::optional<LogType> logTypeFromName(std::string_view name) {
    for (const auto& [type, candidate] : logTypeNames) {
        if (candidate == name) {
            return type;
        }
    }
    // The comparison is exact, so "Error" or an empty name ends here.
    return std::nullopt;
}

} // namespace platform
