#include "Sonqua/Shared/CanaryPrecision.h"

#include <array>

namespace sonqua {

namespace {

// Indexed by case.
constexpr std::array<std::string_view, 3> rawValues{"int4", "fp16", "int8"};

} // namespace

std::optional<CanaryPrecision> CanaryPrecision::fromRawValue(std::string_view rawValue) {
    for (std::size_t index = 0; index < rawValues.size(); ++index) {
        if (rawValues[index] == rawValue)
            return CanaryPrecision(static_cast<Case>(index));
    }
    return std::nullopt;
}

std::string_view CanaryPrecision::rawValue() const {
    return rawValues[static_cast<std::size_t>(value_)];
}

} // namespace sonqua
