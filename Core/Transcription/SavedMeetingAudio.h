#pragma once

#include "Core/Model/Meeting.h"

#include <cstdint>

namespace tamsel {

// How much of a meeting's audio is safely in its two WAV files, in 16 kHz frames per channel, and
// whether more can still come. The recorder reports its live meeting this way, not yet closed.
struct SavedMeetingAudio {
    Meeting meeting;
    std::int64_t youFrames = 0;
    std::int64_t othersFrames = 0;
    bool closed = false;

    friend bool operator==(const SavedMeetingAudio&, const SavedMeetingAudio&) = default;
};

} // namespace tamsel
