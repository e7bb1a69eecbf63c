#pragma once

#include "Audio/Capture/AudioEvent.h"
#include "Core/Transcription/MeetingTranscriber.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/SleepInhibitor.h"
#include "Platform/Foundation/UUID.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tamsel {

// What the meeting recorder works with: where each channel's audio comes from, the two host clocks
// that place it on the meeting's timeline, how its transcriber is made and how the computer is kept
// awake.
struct MeetingRecorderEnvironment {
    // The "you" channel: one session at a time of the shared microphone.
    class MicrophoneSource {
    public:
        struct Session {
            platform::UUID id;
            AudioEventStream events;
        };

        virtual ~MicrophoneSource() = default;
        // Opens a session without voice processing. Throws MicrophoneStartError::alreadyRunning and
        // PermissionRequired(microphone).
        virtual Session startSession() = 0;
        // Ends the session with this id, finishing its stream; any other id does nothing.
        virtual void stop(const platform::UUID& sessionID) = 0;
    };

    // The "others" channel: one capture of the system's audio output, made for each start or attach.
    class SystemAudioSource {
    public:
        virtual ~SystemAudioSource() = default;
        // Throws PermissionRequired(systemAudio) when system audio may not be recorded, other errors
        // when it cannot start.
        virtual AudioEventStream start() = 0;
        // Ends the capture whatever it reached, also after a failed start, finishing both streams.
        virtual void stop() = 0;
        // True when the call audio was lost, false when it is back; ends with the capture. One reader.
        virtual platform::AsyncStream<bool>& callAudioLost() = 0;
    };

    std::shared_ptr<MicrophoneSource> microphone;
    std::function<std::shared_ptr<SystemAudioSource>()> makeSystemAudio;
    // Host-clock readings in nanoseconds: the absolute clock, which stops during sleep, and the
    // continuous one, which does not (platform::HostClock).
    std::function<std::uint64_t()> absoluteTime;
    std::function<std::uint64_t()> continuousTime;
    MeetingTranscriber::Maker makeTranscriber;
    std::shared_ptr<platform::SleepInhibitor> keepAwake;
    // What the recorder waits on between tries to store what the store refused.
    std::shared_ptr<platform::Clock> clock = platform::SystemClock::shared();

    // The shared microphone, a SystemCapture per start or attach, the machine's host clocks, the
    // installed sleep inhibitor, and the meeting transcriber (SavedAudioTranscriber). A channel whose fixture
    // variable (TAMSEL_MIC_FIXTURE, TAMSEL_SYSTEM_FIXTURE) is set when this is called plays that file
    // instead of live input.
    static MeetingRecorderEnvironment system();
};

} // namespace tamsel
