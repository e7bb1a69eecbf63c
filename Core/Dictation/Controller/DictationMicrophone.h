#pragma once

#include <memory>

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Microphone/Microphone.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// What dictation asks of the process's microphone: open a session of its own, or join the one that
// runs (a meeting's), and end only the session it opened. Microphone::shared() in the app, a fake in tests.
class DictationMicrophone {
public:
    virtual ~DictationMicrophone() = default;

    virtual Microphone::State state() = 0;
    // Throws MicrophoneStartError::alreadyRunning and PermissionRequired(microphone).
    virtual Microphone::SessionStart startSession(bool voiceProcessing) = 0;
    // Throws MicrophoneStartError::notRunning while no session runs.
    virtual AudioEventStream attach() = 0;
    // Ends the session with this id, finishing its streams; any other id does nothing.
    virtual void stop(const platform::UUID& sessionID) = 0;
    virtual void prepare() = 0;

    // The process's microphone; the file TAMSEL_MIC_FIXTURE names when that is set.
    static std::shared_ptr<DictationMicrophone> shared();
    // Any other microphone, which must outlive the result.
    static std::shared_ptr<DictationMicrophone> of(Microphone& microphone);
};

} // namespace tamsel
