/*
 * Converts back ends to and from their names through one table, so the two directions cannot
 * disagree.
 */
#include "Audio/SystemAudio/SystemCaptureBackend.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace tamsel {
namespace {

// A case added to the enum needs a row here, and the array size has to grow with it.
constexpr std::array<std::pair<SystemCaptureBackend::Case, std::string_view>, 3> rawValues{{
    {SystemCaptureBackend::Case::processTap, "processTap"},
    {SystemCaptureBackend::Case::screenCapture, "screenCapture"},
    {SystemCaptureBackend::Case::fixture, "fixture"},
}};

} // namespace

std::optional<SystemCaptureBackend> SystemCaptureBackend::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<SystemCaptureBackend>(rawValues, rawValue);
}

std::string_view SystemCaptureBackend::rawValue() const {
    return platform::raw_values::nameOf(rawValues, value_);
}

} // namespace tamsel
