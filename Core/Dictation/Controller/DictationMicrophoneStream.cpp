/*
 * Gets one audio stream the way the microphone's state suggests, or the other way if a session
 * began or ended in between.
 */
#include "Core/Dictation/Controller/DictationMicrophoneStream.h"

#include "Core/Dictation/Controller/DictationMicrophone.h"

#include <utility>

namespace tamsel {

DictationMicrophoneStream DictationMicrophoneStream::acquire(DictationMicrophone& microphone) {
    // The fallbacks can't loop. The longest path is attach, start, attach: the first finds no
    // session, the second finds one running, and an error from the third goes to the caller.
    const auto openOwn = [&microphone]() -> DictationMicrophoneStream {
        try {
            Microphone::SessionStart session = microphone.startSession(false);
            return {std::move(session.events), session.id};
        } catch (const MicrophoneStartError& error) {
            // Someone else opened a session meanwhile: join it.
            if (error.kind() != MicrophoneStartError::Kind::alreadyRunning) {
                throw;
            }
            return {microphone.attach(), std::nullopt};
        }
    };
    if (microphone.state().kind == Microphone::State::Kind::idle) {
        return openOwn();
    }
    try {
        return {microphone.attach(), std::nullopt};
    } catch (const MicrophoneStartError& error) {
        // The running session ended meanwhile.
        if (error.kind() != MicrophoneStartError::Kind::notRunning) {
            throw;
        }
        return openOwn();
    }
}

} // namespace tamsel
