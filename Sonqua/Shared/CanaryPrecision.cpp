/*
 * Converts between a precision and its text through one table, searched by text one way and
 * indexed by case number the other.
 */
#include "Sonqua/Shared/CanaryPrecision.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

// Indexed by case.
constexpr std::array<std::pair<CanaryPrecision::Case, std::string_view>, 3> precisionRawValues{{
    {CanaryPrecision::Case::int4, "int4"},
    {CanaryPrecision::Case::fp16, "fp16"},
    {CanaryPrecision::Case::int8, "int8"},
}};

} // namespace

std::optional<CanaryPrecision> CanaryPrecision::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<CanaryPrecision>(precisionRawValues, rawValue);
}

std::string_view CanaryPrecision::rawValue() const {
    // Row order must match the enum's: fp16 is number 1 and reads row 1.
    return precisionRawValues[static_cast<std::size_t>(value_)].second;
}

} // namespace sonqua
