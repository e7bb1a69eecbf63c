/*
 * Converts permissions to their raw strings and back through one shared table, which keeps both
 * directions in step.
 */
#include "Audio/Capture/Permission.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace tamsel {
namespace {

// A new Case needs a row here and a larger array size, or it has no name to look up.
constexpr std::array<std::pair<Permission::Case, std::string_view>, 3> rawValues{{
    {Permission::Case::microphone, "microphone"},
    {Permission::Case::systemAudio, "systemAudio"},
    {Permission::Case::accessibility, "accessibility"},
}};

} // namespace

std::optional<Permission> Permission::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Permission>(rawValues, rawValue);
}

std::string_view Permission::rawValue() const {
    return platform::raw_values::nameOf(rawValues, value_);
}

} // namespace tamsel
