#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace tamsel {

// Which channels of a recording still deliver audio, when not both do. No status at all means every channel
// delivers.
class MeetingCaptureStatus {
public:
    enum class Case { micOnly, callAudioOnly, noAudio };
    using enum Case;

    constexpr MeetingCaptureStatus(Case value) : value_(value) {}

    // Exact raw values only: "mic only" is no status.
    static std::optional<MeetingCaptureStatus> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    // "Mic only", "Call audio only", "No audio".
    std::string_view rawValue() const;

    friend constexpr bool operator==(MeetingCaptureStatus, MeetingCaptureStatus) = default;

private:
    Case value_;
};

} // namespace tamsel

template <> struct std::hash<tamsel::MeetingCaptureStatus> {
    std::size_t operator()(tamsel::MeetingCaptureStatus status) const noexcept {
        return std::hash<tamsel::MeetingCaptureStatus::Case>{}(status.value());
    }
};
