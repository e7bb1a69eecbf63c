/*
 * Maps the capture status to its wording and back through one table.
 */
#include "Core/Model/MeetingCaptureStatus.h"

#include "Platform/Foundation/RawValues.h"

#include <array>
#include <utility>

namespace tamsel {
namespace {

constexpr std::array<std::pair<MeetingCaptureStatus::Case, std::string_view>, 3> captureStatusNames{{
    {MeetingCaptureStatus::micOnly, "Mic only"},
    {MeetingCaptureStatus::callAudioOnly, "Call audio only"},
    {MeetingCaptureStatus::noAudio, "No audio"},
}};

} // namespace

// Unknown text gives an absent status, which elsewhere means that every channel delivers; a caller
// who must tell the two apart has to check the text itself.
std::optional<MeetingCaptureStatus> MeetingCaptureStatus::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<MeetingCaptureStatus>(captureStatusNames, rawValue);
}

std::string_view MeetingCaptureStatus::rawValue() const {
    return platform::raw_values::nameOf(captureStatusNames, value_);
}

} // namespace tamsel
