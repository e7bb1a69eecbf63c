#pragma once

#include "Platform/Concurrency/OneShot.h"

#include <stop_token>

namespace tamsel {

// A running attach of system audio to a recording, which concurrent callers join.
struct MeetingSystemAudioAttach {
    std::stop_source cancel;
    platform::OneShot<bool> result;
};

} // namespace tamsel
