/*
 * Plays an audio file as a microphone, one session at a time. startSession() makes a new source
 * and a random ID, and stop() needs that ID to end the session. Source and ID are set and cleared
 * together under the mutex, so a matching ID means there is a source.
 */
#include "Core/Dictation/Controller/FixtureDictationMicrophone.h"

#include <utility>

namespace tamsel {

FixtureDictationMicrophone::FixtureDictationMicrophone(std::filesystem::path url) : url_(std::move(url)) {}

Microphone::State FixtureDictationMicrophone::state() {
    std::lock_guard lock(mutex_);
    return source_ ? Microphone::State::running(false) : Microphone::State::idle();
}

Microphone::SessionStart FixtureDictationMicrophone::startSession(bool /*voiceProcessing*/) {
    std::lock_guard lock(mutex_);
    if (source_) {
        throw MicrophoneStartError::alreadyRunning();
    }
    auto source = std::make_shared<FixtureSource>(url_);
    // Started before it is stored: if this throws, the microphone stays idle.
    AudioEventStream events = source->start(false);
    source_ = std::move(source);
    session_ = platform::UUID::random();
    return {*session_, std::move(events)};
}

AudioEventStream FixtureDictationMicrophone::attach() {
    throw MicrophoneStartError::notRunning();
}

void FixtureDictationMicrophone::stop(const platform::UUID& sessionID) {
    std::shared_ptr<FixtureSource> source;
    {
        std::lock_guard lock(mutex_);
        // With no session the optional is empty and equals no ID, so a late or repeated stop does
        // nothing.
        if (session_ != sessionID) {
            return;
        }
        source = std::exchange(source_, nullptr);
        session_.reset();
    }
    source->stop();
}

} // namespace tamsel
