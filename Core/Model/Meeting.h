#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/Model/Segment.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// One recorded call: when, what it is called, how far each of its two audio channels
// has been saved and transcribed, and what went wrong. The row of the meeting table.
struct Meeting {
    class State {
    public:
        enum class Case { recording, processing, ready, failed };
        using enum Case;

        constexpr State(Case value) : value_(value) {}

        // Exact raw values only: "Ready" is no state.
        static std::optional<State> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(State, State) = default;

    private:
        Case value_;
    };

    // Progress of one channel. Frames are 16 kHz sample frames; an absent frame count
    // was never recorded (rows from before the store tracked them).
    struct Channel {
        std::filesystem::path audioURL;
        std::int64_t transcribedThroughMs = 0;
        std::optional<std::int64_t> processedThroughFrame;
        std::optional<std::int64_t> savedThroughFrame;

        friend bool operator==(const Channel&, const Channel&) = default;
    };

    // A stretch of one channel that the recorder failed to capture; `endFrame` is the
    // frame after the gap.
    struct CaptureGap {
        platform::UUID meetingID;
        Segment::Channel channel = Segment::Channel::you;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        std::string reason;

        friend bool operator==(const CaptureGap&, const CaptureGap&) = default;
    };

    platform::UUID id;
    platform::Date startedAt;
    std::optional<platform::Date> endedAt;
    std::string title;
    // Process name of the call application whose detected call started the recording;
    // empty when it was started any other way.
    std::string source;
    State state = State::recording;
    Channel you;
    Channel others;
    std::optional<std::string> calendarEventID;
    std::vector<std::string> attendees;
    // While present the meeting is not scheduled for transcription and cannot become ready.
    std::optional<std::string> transcriptionError;
    // Informational only.
    std::optional<std::string> captureError;

    friend bool operator==(const Meeting&, const Meeting&) = default;
};

void to_json(nlohmann::ordered_json& json, Meeting::State state);
void from_json(const nlohmann::json& json, Meeting::State& state);

} // namespace tamsel

template <> struct std::hash<tamsel::Meeting::State> {
    std::size_t operator()(tamsel::Meeting::State state) const noexcept {
        return std::hash<tamsel::Meeting::State::Case>{}(state.value());
    }
};
