#pragma once

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Files/WavWriter.h"
#include "Core/Meetings/MeetingChannelTimeline.h"
#include "Platform/Concurrency/Task.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tamsel {

// One channel of a recording: where its audio comes from, the file it goes to, the loop that writes it
// and how far it got.
struct MeetingChannelCapture {
    // The reason of the gap that fills a failed channel up to the recording's end.
    static constexpr const char* stoppedGap = "channel stopped";

    std::shared_ptr<AudioEventStream> events; // none: the channel has no source (others only)
    std::shared_ptr<WavWriter> writer;
    std::shared_ptr<platform::Task> loop;
    MeetingChannelTimeline timeline;
    // The reason for the channel's next gap, set by what announced it.
    std::optional<std::string> gapReason;
    // Frames confirmed as written to the file; what the transcriber may read and the stop stores.
    std::int64_t confirmed = 0;
    bool failed = false;  // capture failed for good
    bool warning = false; // currently delivers no audio
};

} // namespace tamsel
