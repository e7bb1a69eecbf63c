// The raw values of AppState::MicOnly, the stored form of a mic-only recording's choice.
#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {
namespace {

constexpr std::array<std::pair<AppState::MicOnly::Case, std::string_view>, 2> micOnlyNames{{
    {AppState::MicOnly::attachable, "attachable"},
    {AppState::MicOnly::untilNextCall, "untilNextCall"},
}};

} // namespace

std::optional<AppState::MicOnly> AppState::MicOnly::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<AppState::MicOnly>(micOnlyNames, rawValue);
}

std::string_view AppState::MicOnly::rawValue() const {
    return platform::raw_values::nameOf(micOnlyNames, value_);
}

} // namespace tamsel::app
