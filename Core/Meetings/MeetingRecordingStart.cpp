/*
 * Brings a recording up step by step: files, row, microphone, system audio, transcriber,
 * announcement. The steps share the recorder's state under its mutex, and a stop is noticed by
 * reading cancelStart between them. Until record() has put the recording into the state, a failure
 * is cleaned up on the spot and the row marked failed. After that, a cancelled start is ended
 * through MeetingRecordingFinish, which closes the writers and stores the counts.
 */
#include "Core/Meetings/MeetingRecordingStart.h"

#include <exception>
#include <mutex>
#include <utility>

#include "Audio/Capture/PermissionRequired.h"
#include "Core/Meetings/MeetingChannelFailure.h"
#include "Core/Meetings/MeetingChannelWriter.h"
#include "Core/Meetings/MeetingRecordingFinish.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/CancellationError.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/PrivateFolders.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace tamsel {
namespace {

constexpr const char* keepAwakeReason = "Recording a meeting";

// A writer closed on a path that gives up anyway: its error would hide the one that matters.
void finishWriterQuietly(WavWriter& writer) {
    try {
        writer.finish();
    } catch (...) {
    }
}

// The error's type can be read only by rethrowing it. A PermissionRequired for another permission
// gives false, so it counts as a failed channel and not as a mic-only meeting.
bool refusesSystemAudio(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PermissionRequired& required) {
        return required.permission() == Permission::systemAudio;
    } catch (...) {
        return false;
    }
}

Meeting::Channel newMeetingChannel(std::filesystem::path audioURL) {
    return Meeting::Channel{std::move(audioURL), 0, 0, 0};
}

} // namespace

MeetingRecordingStart::MeetingRecordingStart(MeetingRecorderState& state) : state_(state) {}

platform::UUID MeetingRecordingStart::run(const std::string& title, const std::string& source) {
    platform::createPrivateFolders(state_.directory);
    const auto id = platform::UUID::random();
    const Files files = openFiles(id);

    Meeting meeting;
    meeting.id = id;
    meeting.startedAt = platform::Date::now();
    meeting.title = title;
    meeting.source = source;
    meeting.state = Meeting::State::recording;
    meeting.you = newMeetingChannel(files.youURL);
    meeting.others = newMeetingChannel(files.othersURL);
    record(std::move(meeting), files);

    const bool micOnly = addSystemAudio(id);
    state_.transcriber()->start();
    // Catches a stop that came after addSystemAudio last looked. finishCancelled does not return,
    // so a start found cancelled here is never announced.
    if (cancelled()) {
        finishCancelled(nullptr);
    }
    announce(id, micOnly);
    return id;
}

MeetingRecordingStart::Files MeetingRecordingStart::openFiles(const platform::UUID& id) const {
    Files files;
    files.youURL = state_.directory / (id.uuidString() + "-you.wav");
    files.othersURL = state_.directory / (id.uuidString() + "-others.wav");
    files.you = std::make_shared<WavWriter>(files.youURL);
    try {
        files.others = std::make_shared<WavWriter>(files.othersURL);
    } catch (...) {
        // The first writer is already open when the second fails, so it is closed before the error
        // goes on.
        finishWriterQuietly(*files.you);
        throw;
    }
    return files;
}

// The meeting is taken by value because the failure path changes its state and end date before
// writing it back.
void MeetingRecordingStart::record(Meeting meeting, const Files& files) {
    const MeetingRecorderEnvironment& environment = state_.environment;
    std::optional<platform::UUID> sessionID;
    try {
        state_.store->insert(meeting);
        // Both clocks are read before the microphone session opens, and both channels get the same
        // pair, so their timelines share one origin.
        const std::uint64_t t0 = environment.absoluteTime();
        const std::uint64_t continuousOrigin = environment.continuousTime();
        auto session = environment.microphone->startSession();
        // Kept outside the try block so the handler can stop the session; it stays empty when
        // startSession threw.
        sessionID = session.id;
        std::lock_guard lock(state_.mutex);
        // Throwing here unwinds the lock before the handler runs, so the store and microphone
        // calls there are made without the mutex.
        if (state_.cancelStart) {
            throw platform::CancellationError();
        }
        MeetingRecording recording;
        recording.meeting = meeting;
        recording.t0 = t0;
        recording.continuousOrigin = continuousOrigin;
        recording.you.timeline = MeetingChannelTimeline(t0, continuousOrigin);
        recording.others.timeline = MeetingChannelTimeline(t0, continuousOrigin);
        recording.microphoneSessionID = session.id;
        recording.you.events = std::make_shared<AudioEventStream>(std::move(session.events));
        recording.you.writer = files.you;
        recording.others.writer = files.others;
        state_.recording = std::move(recording);
        // The loop is handed just the state and the channel, so the recording, with its events and
        // writer, has to be in the state first.
        state_.recording->you.loop = MeetingChannelWriter::start(state_, Channel::you);
    } catch (...) {
        meeting.state = Meeting::State::failed;
        meeting.endedAt = platform::Date::now();
        try {
            state_.store->update(meeting);
        } catch (...) {
            // After a failed insert there is no row to mark.
        }
        finishWriterQuietly(*files.you);
        finishWriterQuietly(*files.others);
        if (sessionID) {
            environment.microphone->stop(*sessionID);
        }
        throw;
    }
}

// True means mic-only. False covers both a running capture and an others channel that was reported
// as failed.
bool MeetingRecordingStart::addSystemAudio(const platform::UUID& id) {
    SystemAudio capture;
    std::optional<AudioEventStream> othersEvents;
    std::exception_ptr systemError;
    try {
        capture = state_.environment.makeSystemAudio();
        // othersEvents is set only when creating and starting both succeed. If start() throws,
        // capture is still set and has to be stopped below.
        othersEvents.emplace(capture->start());
    } catch (...) {
        systemError = std::current_exception();
    }
    if (othersEvents) {
        bool stopped = false;
        {
            std::lock_guard lock(state_.mutex);
            state_.watchCallAudio(capture, id);
            // Read under the same lock that installs the capture: either the recording owns it and
            // the finish stops it, or it stays out and is passed to finishCancelled.
            stopped = state_.cancelStart;
            if (!stopped) {
                MeetingRecording& recording = *state_.recording;
                recording.systemCapture = capture;
                recording.others.events = std::make_shared<AudioEventStream>(std::move(*othersEvents));
                recording.others.loop = MeetingChannelWriter::start(state_, Channel::others);
            }
        }
        // Done after the lock is released, because finishCancelled takes the same mutex.
        if (stopped) {
            finishCancelled(capture);
        }
        return false;
    }
    if (refusesSystemAudio(systemError)) {
        state_.logger.notice("system audio denied; meeting {} records mic only",
                             platform::log::pub(id.uuidString()));
        if (cancelled()) {
            finishCancelled(nullptr);
        }
        return true;
    }
    // A cancelled start drops the capture as it is.
    if (cancelled()) {
        finishCancelled(nullptr);
    }
    if (capture) {
        capture->stop();
    }
    // The recording goes on with its microphone; the error's text is reported for the others
    // channel alone.
    MeetingChannelFailure(state_).report(Channel::others, sonqua::localizedDescription(systemError), id);
    if (cancelled()) {
        finishCancelled(nullptr);
    }
    return false;
}

void MeetingRecordingStart::announce(const platform::UUID& id, bool micOnly) {
    const MeetingRecorderEnvironment& environment = state_.environment;
    std::unique_ptr<platform::SleepInhibitor::Inhibition> keepAwake;
    std::optional<std::string> refusal;
    try {
        // With no inhibitor in the environment this stays null and counts as no refusal.
        keepAwake =
            environment.keepAwake ? environment.keepAwake->preventIdleSleep(keepAwakeReason) : nullptr;
    } catch (const std::exception& error) {
        refusal = error.what();
    }
    bool newRefusal = false;
    {
        std::lock_guard lock(state_.mutex);
        // Logs a refusal once while it repeats: the same text on two starts in a row is logged the
        // first time only, and a successful start between them clears it, so the next refusal is
        // logged again.
        newRefusal = refusal && refusal != state_.keepAwakeRefusal;
        state_.keepAwakeRefusal = refusal;
    }
    // The recording goes on without it: the computer may only fall asleep if left alone meanwhile.
    if (newRefusal) {
        state_.logger.info("keep-awake unavailable: {}", platform::log::pub(*refusal));
    }
    {
        std::lock_guard lock(state_.mutex);
        // Held in the state so that it outlives this call; the finish releases it through
        // endKeepAwake.
        state_.keepAwake = std::move(keepAwake);
        state_.yield(MeetingLiveUpdate::state(id, Meeting::State::recording));
        if (micOnly) {
            state_.yield(MeetingLiveUpdate::micOnly());
        }
    }
    state_.logger.info("meeting {} recording", platform::log::pub(id.uuidString()));
}

// Takes the mutex itself, so it must not be called with the lock held.
bool MeetingRecordingStart::cancelled() const {
    std::lock_guard lock(state_.mutex);
    return state_.cancelStart;
}

void MeetingRecordingStart::finishCancelled(const SystemAudio& begun) {
    {
        std::lock_guard lock(state_.mutex);
        if (state_.recording) {
            state_.recording->stopping = true;
        }
        if (state_.attach) {
            // The finish waits for a running attach, so the attach is asked to stop first.
            state_.attach->cancel.request_stop();
        }
    }
    if (begun) {
        // This capture was never stored in the recording, so the finish cannot stop it.
        begun->stop();
    }
    // An error thrown here replaces the cancellation.
    MeetingRecordingFinish(state_).run();
    throw platform::CancellationError();
}

} // namespace tamsel
