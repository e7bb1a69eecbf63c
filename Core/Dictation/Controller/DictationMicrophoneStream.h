#pragma once

#include <optional>

#include "Audio/Capture/AudioEvent.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

class DictationMicrophone;

// The microphone stream one dictation listens to: a session of its own while the microphone is idle,
// otherwise the running session (a meeting's), joined without owning it.
struct DictationMicrophoneStream {
    AudioEventStream stream;
    // The dictation's own session, which it ends; none when it joined another.
    std::optional<platform::UUID> sessionID;

    // Opens or joins, whichever the microphone's state allows, trying the other when a session started
    // or ended meanwhile. Throws the microphone's start error and PermissionRequired(microphone).
    static DictationMicrophoneStream acquire(DictationMicrophone& microphone);
};

} // namespace tamsel
