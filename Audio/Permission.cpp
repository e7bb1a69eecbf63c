/*
 * Maps each permission to its raw text and back through one table, so the two directions cannot
 * disagree; text that matches no row exactly gives nullopt.
 */
#include "Audio/Permission.h"

#include <array>
#include <utility>

namespace tamsel {
namespace {

constexpr std::array<std::pair<Permission::Case, std::string_view>, 3> rawValues{{
    {Permission::Case::microphone, "microphone"},
    {Permission::Case::systemAudio, "systemAudio"},
    {Permission::Case::accessibility, "accessibility"},
}};

} // namespace

std::optional<Permission> Permission::fromRawValue(std::string_view rawValue) {
    for (const auto& [value, text] : rawValues)
        if (text == rawValue)
            return Permission(value);
    return std::nullopt;
}

std::string_view Permission::rawValue() const {
    for (const auto& [value, text] : rawValues)
        if (value == value_)
            return text;
    // Reached only by a case without a row in rawValues.
    return {};
}

} // namespace tamsel
