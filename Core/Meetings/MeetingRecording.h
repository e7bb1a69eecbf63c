#pragma once

#include "Core/Meetings/MeetingChannelCapture.h"
#include "Core/Meetings/MeetingRecorderEnvironment.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/Segment.h"
#include "Platform/Foundation/UUID.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tamsel {

// The meeting being recorded: its row, the origins of its timeline and its two channels.
struct MeetingRecording {
    Meeting meeting;
    std::uint64_t t0 = 0;               // absolute host time: origin of chunks without a run
    std::uint64_t continuousOrigin = 0; // continuous host time: origin of capture runs
    std::shared_ptr<MeetingRecorderEnvironment::SystemAudioSource> systemCapture;
    std::optional<platform::UUID> microphoneSessionID;
    MeetingChannelCapture you;
    MeetingChannelCapture others;
    bool stopping = false;
    // A write failure's text; stored as the transcription error at the stop.
    std::optional<std::string> failure;

    MeetingChannelCapture& channel(Segment::Channel which) {
        return which == Segment::Channel::you ? you : others;
    }
};

} // namespace tamsel
