/*
 * Builds the location and message text of JSON failures one step at a time: key "inputs" at ""
 * gives "inputs" with no leading dot, then index 2 gives "inputs[2]".
 */
#include "Platform/Foundation/JSONFields.h"

#include <fmt/format.h>

namespace platform {

std::string jsonMemberPath(std::string_view where, std::string_view key) {
    return where.empty() ? std::string(key) : fmt::format("{}.{}", where, key);
}

std::string jsonElementPath(std::string_view where, std::size_t index) {
    return fmt::format("{}[{}]", where, index);
}

std::string jsonFieldMessage(const std::string& where, const std::string& problem) {
    return where.empty() ? problem : fmt::format("{}: {}", where, problem);
}

} // namespace platform
