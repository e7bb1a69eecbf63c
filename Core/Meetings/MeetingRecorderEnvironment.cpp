/*
 * Adapts live audio capture and file playback to the two source interfaces, and assembles the
 * recorder's environment from them. system() decides per channel, when it is called, whether a
 * fixture file takes the place of live input. The microphone is one object that hands out sessions
 * by id, whereas system audio is a factory whose objects each hold a single capture.
 */
#include "Core/Meetings/MeetingRecorderEnvironment.h"

#include "Audio/Files/FixtureSource.h"
#include "Audio/Microphone/Microphone.h"
#include "Audio/SystemAudio/SystemCapture.h"
#include "Core/Meetings/FixtureCapture.h"
#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"
#include "Platform/Foundation/HostClock.h"

#include <mutex>
#include <optional>
#include <utility>

namespace tamsel {
namespace {

using MicrophoneSource = MeetingRecorderEnvironment::MicrophoneSource;
using SystemAudioSource = MeetingRecorderEnvironment::SystemAudioSource;

// Sessions of the process-wide microphone, taken only when a recording starts.
class SharedMicrophoneSource final : public MicrophoneSource {
public:
    Session startSession() override {
        auto session = Microphone::shared().startSession(false);
        return {session.id, std::move(session.events)};
    }
    void stop(const platform::UUID& sessionID) override { Microphone::shared().stop(sessionID); }
};

class SystemCaptureSource final : public SystemAudioSource {
public:
    AudioEventStream start() override { return capture_.start(); }
    void stop() override { capture_.stop(); }
    platform::AsyncStream<bool>& callAudioLost() override { return capture_.callAudioLost(); }

private:
    SystemCapture capture_{SystemCapture::Environment::system()};
};

// The microphone replaced by a file: every session plays it from its start.
class FixtureMicrophoneSource final : public MicrophoneSource {
public:
    explicit FixtureMicrophoneSource(std::filesystem::path url) : url_(std::move(url)) {}

    Session startSession() override {
        auto capture = std::make_shared<FixtureCapture>(url_);
        std::lock_guard lock(mutex_);
        // The check and the assignment below share the lock, so two callers cannot both get a
        // session.
        if (session_) {
            throw MicrophoneStartError::alreadyRunning();
        }
        auto events = capture->start();
        const auto id = platform::UUID::random();
        // Set after start() has succeeded; if that throws, no session is kept and the next call
        // can try again.
        session_ = {id, capture};
        return {id, std::move(events)};
    }

    void stop(const platform::UUID& sessionID) override {
        std::shared_ptr<FixtureCapture> capture;
        {
            std::lock_guard lock(mutex_);
            // An id from an earlier session must not end the current one: when A has ended and B
            // runs, a late stop(A) returns here.
            if (!session_ || session_->first != sessionID) {
                return;
            }
            capture = std::move(session_->second);
            session_.reset();
        }
        // Outside the lock, so a slow stop does not hold up other callers.
        capture->stop();
    }

private:
    std::filesystem::path url_;
    std::mutex mutex_;
    std::optional<std::pair<platform::UUID, std::shared_ptr<FixtureCapture>>> session_;
};

// System audio replaced by a file; the call audio is never lost.
class FixtureSystemAudioSource final : public SystemAudioSource {
public:
    explicit FixtureSystemAudioSource(std::filesystem::path url) : capture_(std::move(url)) {}

    AudioEventStream start() override { return capture_.start(); }
    void stop() override {
        capture_.stop();
        // Ends the health stream, which carries no values at all; a watcher waiting in next() then
        // sees the end and leaves its loop.
        flags_.second.finish();
    }
    platform::AsyncStream<bool>& callAudioLost() override { return flags_.first; }

private:
    FixtureCapture capture_;
    std::pair<platform::AsyncStream<bool>, platform::AsyncStream<bool>::Continuation> flags_ =
        platform::AsyncStream<bool>::makeStream();
};

} // namespace

MeetingRecorderEnvironment MeetingRecorderEnvironment::system() {
    MeetingRecorderEnvironment environment;
    if (const auto fixture = FixtureSource::environmentMicrophoneURL()) {
        environment.microphone = std::make_shared<FixtureMicrophoneSource>(*fixture);
    } else {
        environment.microphone = std::make_shared<SharedMicrophoneSource>();
    }
    if (const auto fixture = FixtureSource::environmentSystemURL()) {
        // The path is copied into the lambda because `fixture` lives no longer than this block. A
        // new source per call gives a later start or attach a capture of its own, independent of
        // one already stopped.
        environment.makeSystemAudio = [url = *fixture]() -> std::shared_ptr<SystemAudioSource> {
            return std::make_shared<FixtureSystemAudioSource>(url);
        };
    } else {
        environment.makeSystemAudio = []() -> std::shared_ptr<SystemAudioSource> {
            return std::make_shared<SystemCaptureSource>();
        };
    }
    // Both clocks are read in nanoseconds: across ten seconds of sleep the continuous one gains
    // 10,000,000,000 and the absolute one nothing.
    environment.absoluteTime = &platform::HostClock::absoluteNanoseconds;
    environment.continuousTime = &platform::HostClock::continuousNanoseconds;
    environment.makeTranscriber =
        [](MeetingTranscriber::Context context) -> std::shared_ptr<MeetingTranscriber> {
        return std::make_shared<SavedAudioTranscriber>(std::move(context));
    };
    environment.keepAwake = platform::SleepInhibitor::installed();
    return environment;
}

} // namespace tamsel
