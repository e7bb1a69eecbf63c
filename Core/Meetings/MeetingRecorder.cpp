/*
 * Opens, extends and closes one recording at a time by checking and setting flags in the shared
 * state under its mutex, then letting go of the mutex for the slow work. A start claims the
 * recorder with `starting` and gives the claim back in endStart(), which may also ask for a stop.
 * Attaching system audio follows the same pattern with `attach`, and checks the recording again
 * once the capture runs. Transcription is set going separately: resume() readies the engine, then
 * either wakes the transcriber or stores the failure on the waiting meetings.
 */
#include "Core/Meetings/MeetingRecorder.h"

#include "Core/Meetings/MeetingChannelWriter.h"
#include "Core/Meetings/MeetingRecordingStart.h"
#include "Core/Meetings/MeetingRecordingStop.h"
#include "Core/Meetings/MeetingRetryAdmission.h"
#include "Core/Meetings/MeetingSystemAudioAttach.h"
#include "Core/Model/Meeting.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/SpeechModelFailureText.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <exception>
#include <mutex>
#include <utility>

namespace tamsel {

MeetingRecorder::StartError::StartError(Case value)
    : platform::Error("a meeting is already being recorded"), value_(value) {}

MeetingRecorder::MeetingRecorder(std::shared_ptr<SpeechEngine> speech, std::shared_ptr<Store> store,
                                 std::filesystem::path directory, std::shared_ptr<MeetingDiarizer> diarizer,
                                 MeetingRecorderEnvironment environment)
    : state_(std::move(speech), std::move(store), std::move(directory), std::move(diarizer),
             std::move(environment)) {}

MeetingRecorder::~MeetingRecorder() {
    // stop() can throw the finishing's error, and an exception that leaves a destructor terminates
    // the process.
    try {
        stop();
    } catch (...) {
        // The meeting keeps what the store took; nobody is left to tell.
    }
    // The state then waits for every thread.
}

std::optional<MeetingCaptureStatus> MeetingRecorder::captureStatus() const {
    std::lock_guard lock(state_.mutex);
    return state_.captureStatus;
}

std::optional<platform::UUID> MeetingRecorder::activeMeetingID() const {
    std::lock_guard lock(state_.mutex);
    if (!state_.recording) {
        return std::nullopt;
    }
    return state_.recording->meeting.id;
}

MeetingRecorder::LiveStream MeetingRecorder::live() {
    return state_.live();
}

platform::UUID MeetingRecorder::start(const std::string& title, const std::string& source) {
    {
        std::lock_guard lock(state_.mutex);
        // Checked and claimed under one lock: of two simultaneous starts, the second finds
        // `starting` set and throws. `teardown` keeps a new start out while the previous recording
        // is still being finished.
        if (state_.recording || state_.starting || state_.teardown) {
            throw StartError(StartError::alreadyRecording);
        }
        state_.starting = true;
        state_.captureStatus.reset();
        state_.cancelStart = false;
    }
    // A guard object, so that `starting` is cleared whether run() returns or throws; left set, it
    // would refuse later starts.
    struct StartEnd {
        MeetingRecorder& recorder;
        ~StartEnd() { recorder.endStart(); }
    } startEnd{*this};
    return MeetingRecordingStart(state_).run(title, source);
}

void MeetingRecorder::endStart() {
    std::lock_guard lock(state_.mutex);
    state_.starting = false;
    // Lets a waiter that noted the earlier count see that its start is over, even when the next
    // start has already set `starting` again.
    ++state_.startsEnded;
    state_.startEnded.notify_all();
    // A microphone that failed while the start ran, with no call audio left, ends the recording now.
    const auto& recording = state_.recording;
    if (recording && recording->you.failed && (!recording->others.events || recording->others.failed)) {
        MeetingRecordingStop(state_).request();
    }
}

bool MeetingRecorder::attachSystemAudio() {
    std::unique_lock lock(state_.mutex);
    // The copy keeps the attach alive after its owner resets `state_.attach`. The lock must go
    // before the wait, because the owner needs it to finish; no delivered value counts as not
    // attached.
    if (const auto running = state_.attach) {
        lock.unlock();
        return running->result.wait().value_or(false);
    }
    // A start under way takes care of system audio itself: two captures would write one file.
    if (!state_.recording || state_.recording->stopping || state_.starting) {
        return false;
    }
    const auto attach = std::make_shared<MeetingSystemAudioAttach>();
    state_.attach = attach;
    lock.unlock();

    bool attached = false;
    try {
        // Nothing may escape here: the lines below clear `attach` and deliver the result, and
        // without them joined callers would go on waiting.
        attached = attachSystemCapture(attach->cancel.get_token());
    } catch (...) {
        // Whatever went wrong, the recording goes on without system audio.
    }
    lock.lock();
    // Cleared before the result is delivered, so a caller woken by it that tries again begins a
    // new attach instead of joining this finished one.
    state_.attach.reset();
    lock.unlock();
    attach->result.deliver(attached);
    return attached;
}

bool MeetingRecorder::attachSystemCapture(std::stop_token cancel) {
    platform::UUID meetingID;
    {
        std::lock_guard lock(state_.mutex);
        const auto& recording = state_.recording;
        if (!recording || recording->others.events || recording->stopping ||
            recording->meeting.state != Meeting::State::recording) {
            return false;
        }
        meetingID = recording->meeting.id;
    }
    MeetingRecorderState::SystemAudio capture;
    std::optional<AudioEventStream> events;
    try {
        capture = state_.environment.makeSystemAudio();
        events.emplace(capture->start());
    } catch (...) {
        state_.logger.error("mid-meeting system audio attach failed: {}",
                            platform::log::pub(sonqua::localizedDescription(std::current_exception())));
        if (capture) {
            capture->stop();
        }
        return false;
    }
    {
        // The recorder may have moved on while the capture started.
        std::lock_guard lock(state_.mutex);
        MeetingRecording* recording = state_.current(meetingID);
        if (recording && !recording->stopping && !recording->others.events && !cancel.stop_requested()) {
            recording->systemCapture = capture;
            recording->others.events = std::make_shared<AudioEventStream>(std::move(*events));
            recording->others.loop = MeetingChannelWriter::start(state_, Segment::Channel::others);
            state_.watchCallAudio(capture, meetingID);
        } else {
            events.reset();
        }
    }
    // Moving the stream out leaves the optional engaged, so this holds just for the refused
    // attach. The unwanted capture is stopped here, after the lock has been released, because
    // stopping a source may take time.
    if (!events) {
        capture->stop();
        return false;
    }
    state_.logger.info("meeting {} attached system audio mid-call",
                       platform::log::pub(meetingID.uuidString()));
    return true;
}

void MeetingRecorder::stop() {
    MeetingRecordingStop(state_).run();
}

void MeetingRecorder::resumeSavedAudio() {
    resume(false);
}

void MeetingRecorder::resume(bool trySpeechAgain) {
    std::exception_ptr notReady;
    try {
        // Without an engine there is nothing to get ready.
        if (state_.speech && trySpeechAgain) {
            state_.speech->ensureReady();
        } else if (state_.speech) {
            state_.speech->joinPreparation();
        }
    } catch (...) {
        notReady = std::current_exception();
    }
    if (!notReady) {
        const auto drain = state_.transcriber();
        drain->start();
        drain->wake();
        return;
    }
    // Each pass takes the oldest meeting still waiting; one that holds an error waits no more.
    const std::string description = SpeechModelFailureText::of(notReady);
    for (;;) {
        std::optional<Meeting> waiting;
        try {
            waiting = state_.store->pendingTranscription(std::nullopt);
            if (!waiting) {
                return;
            }
            // Storing the error is what takes the meeting out of the next query. With two meetings
            // waiting, two passes store and publish, and the third finds none and returns.
            state_.store->setTranscriptionError(description, waiting->id, std::nullopt);
        } catch (...) {
            // A store that fails ends the loop; going on could fetch the same meeting again and
            // again.
            return;
        }
        std::lock_guard lock(state_.mutex);
        state_.yield(MeetingLiveUpdate::transcriptionFailed(waiting->id, description));
    }
}

void MeetingRecorder::retryTranscription(const platform::UUID& meetingID) {
    // Has to come first: it clears the stored error that keeps the meeting out of the pending
    // ones, and if it throws, nothing is resumed.
    admitRetry(meetingID);
    resume(true);
}

void MeetingRecorder::admitRetry(const platform::UUID& meetingID) {
    MeetingRetryAdmission(state_.store, state_.directory).admit(meetingID);
}

} // namespace tamsel
