/*
 * Converts the notch fallback reason to and from its text, the enumerator's number serving as the
 * index into one name table.
 */
#include "TamselVoice/State/Indicator/PillLifecycle.h"

#include <array>

namespace tamsel::app {
namespace {

// Same order as Fallback::Case: rawValue() indexes by the enumerator unchecked, fromRawValue()
// casts the index back.
constexpr std::array<std::string_view, 2> pillFallbackNames{"rowRequiresPill", "noValidNotch"};

} // namespace

std::optional<PillSnapshot::Fallback> PillSnapshot::Fallback::fromRawValue(std::string_view rawValue) {
    for (std::size_t index = 0; index < pillFallbackNames.size(); ++index) {
        if (pillFallbackNames[index] == rawValue) {
            return Fallback(static_cast<Case>(index));
        }
    }
    return std::nullopt;
}

std::string_view PillSnapshot::Fallback::rawValue() const {
    return pillFallbackNames[static_cast<std::size_t>(value_)];
}

} // namespace tamsel::app
