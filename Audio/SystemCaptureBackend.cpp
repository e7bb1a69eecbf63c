/*
 * Maps back ends to and from their names by searching one small table in either direction.
 */
#include "Audio/SystemCaptureBackend.h"

#include <array>
#include <utility>

namespace tamsel {
namespace {

constexpr std::array<std::pair<SystemCaptureBackend::Case, std::string_view>, 3> rawValues{{
    {SystemCaptureBackend::Case::processTap, "processTap"},
    {SystemCaptureBackend::Case::screenCapture, "screenCapture"},
    {SystemCaptureBackend::Case::fixture, "fixture"},
}};

} // namespace

std::optional<SystemCaptureBackend> SystemCaptureBackend::fromRawValue(std::string_view rawValue) {
    // The match is exact: "ProcessTap" finds no row and gives nullopt.
    for (const auto& [value, text] : rawValues)
        if (text == rawValue)
            return SystemCaptureBackend(value);
    return std::nullopt;
}

std::string_view SystemCaptureBackend::rawValue() const {
    for (const auto& [value, text] : rawValues)
        if (value == value_)
            return text;
    // Only a value without a row gets this empty view.
    return {};
}

} // namespace tamsel
