#pragma once

#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingCaptureStatus.h"
#include "Core/Model/Segment.h"
#include "Platform/Foundation/UUID.h"

#include <optional>
#include <string>
#include <variant>

namespace tamsel {

// One event of the recording or transcription of a meeting, as the app hears of it through the
// recorder's live streams.
struct MeetingLiveUpdate {
    // The transcriber committed a segment.
    struct Segment {
        tamsel::Segment segment;
        bool operator==(const Segment&) const = default;
    };
    // A meeting entered a state: recording, processing, or ready.
    struct State {
        platform::UUID meetingID;
        Meeting::State state = Meeting::State::recording;
        bool operator==(const State&) const = default;
    };
    // Capture of the meeting has ended; its processing state follows.
    struct CaptureEnded {
        platform::UUID meetingID;
        bool operator==(const CaptureEnded&) const = default;
    };
    // A channel stopped or resumed delivering audio; no status when every channel delivers.
    struct CaptureWarning {
        platform::UUID meetingID;
        std::optional<MeetingCaptureStatus> status;
        bool operator==(const CaptureWarning&) const = default;
    };
    struct TranscriptionFailed {
        platform::UUID meetingID;
        std::string message;
        bool operator==(const TranscriptionFailed&) const = default;
    };
    // The capture ended, but the store had no room for its end: the meeting is still recording there, not
    // closed, until a later try stores the end (CaptureEnded follows then).
    struct EndNotStored {
        platform::UUID meetingID;
        bool operator==(const EndNotStored&) const = default;
    };
    // The call audio was lost (true) or came back (false).
    struct CallAudioLost {
        bool lost = false;
        bool operator==(const CallAudioLost&) const = default;
    };
    // The level in decibels of what was just written to the microphone's channel.
    struct Level {
        float decibels = 0;
        bool operator==(const Level&) const = default;
    };
    // The recording that just started has no system audio: it was not allowed.
    struct MicOnly {
        bool operator==(const MicOnly&) const = default;
    };

    using Value = std::variant<Segment, State, CaptureEnded, CaptureWarning, TranscriptionFailed,
                               EndNotStored, CallAudioLost, Level, MicOnly>;
    Value value;

    static MeetingLiveUpdate segment(tamsel::Segment segment) { return {Segment{std::move(segment)}}; }
    static MeetingLiveUpdate state(const platform::UUID& meetingID, Meeting::State state) {
        return {State{meetingID, state}};
    }
    static MeetingLiveUpdate captureEnded(const platform::UUID& meetingID) {
        return {CaptureEnded{meetingID}};
    }
    static MeetingLiveUpdate captureWarning(const platform::UUID& meetingID,
                                            std::optional<MeetingCaptureStatus> status) {
        return {CaptureWarning{meetingID, status}};
    }
    static MeetingLiveUpdate transcriptionFailed(const platform::UUID& meetingID, std::string message) {
        return {TranscriptionFailed{meetingID, std::move(message)}};
    }
    static MeetingLiveUpdate endNotStored(const platform::UUID& meetingID) {
        return {EndNotStored{meetingID}};
    }
    static MeetingLiveUpdate callAudioLost(bool lost) { return {CallAudioLost{lost}}; }
    static MeetingLiveUpdate level(float decibels) { return {Level{decibels}}; }
    static MeetingLiveUpdate micOnly() { return {MicOnly{}}; }

    bool operator==(const MeetingLiveUpdate&) const = default;
};

} // namespace tamsel
