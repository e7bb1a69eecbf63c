/*
 * Brings a recording up in stages: two files, a row in the store, the microphone, call audio, the
 * transcriber and a hold on idle sleep. start sets starting_ for the whole time, and endStart
 * clears it however begin ends, which lets a waiting stop go on. Until recording_ is set, begin
 * undoes its own work; after that, finishCancelledStart tears down through finishCapture. A stop
 * during the start only sets cancelStart_ and waits, so begin looks at that flag between the
 * stages.
 */
#include "Core/Meetings/MeetingRecorder.h"

#include "Audio/Capture/PermissionRequired.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/PrivateFolders.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <utility>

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

// Takes a non-null pointer, as rethrowing a null one is undefined; begin calls it only after its
// try has caught something. A refusal of another permission counts as an ordinary failure.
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

platform::UUID MeetingRecorder::start(const std::string& title, const std::string& source) {
    {
        std::lock_guard lock(mutex_);
        // teardown_ stays set for a while after finishCapture has cleared recording_, so a start
        // between the two is refused as well.
        if (recording_ || starting_ || teardown_) {
            throw StartError(StartError::alreadyRecording);
        }
        starting_ = true;
        captureStatus_.reset();
        cancelStart_ = false;
    }
    struct StartEnd {
        // A destructor covers both a return and a throw from begin. It runs after the lock above
        // is gone, since endStart locks mutex_.
        MeetingRecorder& recorder;
        ~StartEnd() { recorder.endStart(); }
    } startEnd{*this};
    return begin(title, source);
}

platform::UUID MeetingRecorder::begin(const std::string& title, const std::string& source) {
    platform::createPrivateFolders(directory_);
    const auto id = platform::UUID::random();
    const auto youURL = directory_ / (id.uuidString() + "-you.wav");
    const auto othersURL = directory_ / (id.uuidString() + "-others.wav");
    const auto youWriter = std::make_shared<WavWriter>(youURL);
    std::shared_ptr<WavWriter> othersWriter;
    try {
        othersWriter = std::make_shared<WavWriter>(othersURL);
    } catch (...) {
        finishWriterQuietly(*youWriter);
        throw;
    }

    Meeting meeting;
    meeting.id = id;
    meeting.startedAt = platform::Date::now();
    meeting.title = title;
    meeting.source = source;
    meeting.state = Meeting::State::recording;
    meeting.you = newMeetingChannel(youURL);
    meeting.others = newMeetingChannel(othersURL);

    // Until the recording exists, a failure leaves a failed row and two bare files behind.
    std::optional<platform::UUID> sessionID;
    try {
        store_->insert(meeting);
        // Both origins are read before the session starts, t0 for hostTime and continuousOrigin
        // for continuousHostTime. Taken later, frames captured in between would get negative
        // positions and be cut off.
        const std::uint64_t t0 = environment_.absoluteTime();
        const std::uint64_t continuousOrigin = environment_.continuousTime();
        auto session = environment_.microphone->startSession();
        sessionID = session.id;
        // Held until the loop has started: runChannel locks mutex_ first, so it cannot look before
        // recording_ and its events are in place. A cancellation is checked under the same lock.
        std::lock_guard lock(mutex_);
        if (cancelStart_) {
            throw platform::CancellationError();
        }
        Recording recording;
        recording.meeting = meeting;
        recording.t0 = t0;
        recording.continuousOrigin = continuousOrigin;
        recording.microphoneSessionID = session.id;
        recording.you.events = std::make_shared<AudioEventStream>(std::move(session.events));
        recording.you.writer = youWriter;
        recording.others.writer = othersWriter;
        recording_ = std::move(recording);
        recording_->you.loop = startLoop(Channel::you);
    } catch (...) {
        meeting.state = Meeting::State::failed;
        meeting.endedAt = platform::Date::now();
        try {
            store_->update(meeting);
        } catch (...) {
            // After a failed insert there is no row to mark.
        }
        finishWriterQuietly(*youWriter);
        finishWriterQuietly(*othersWriter);
        if (sessionID) {
            environment_.microphone->stop(*sessionID);
        }
        throw;
    }

    // System audio: a refusal makes the meeting mic-only; any other failure fails the others channel.
    SystemAudio capture;
    std::optional<AudioEventStream> othersEvents;
    std::exception_ptr systemError;
    try {
        capture = environment_.makeSystemAudio();
        othersEvents.emplace(capture->start());
    } catch (...) {
        // capture may be set even though its start threw; it is then stopped below.
        systemError = std::current_exception();
    }
    bool micOnly = false;
    if (othersEvents) {
        bool cancelled = false;
        {
            std::lock_guard lock(mutex_);
            watchCallAudio(capture, id);
            cancelled = cancelStart_;
            if (!cancelled) {
                recording_->systemCapture = capture;
                recording_->others.events = std::make_shared<AudioEventStream>(std::move(*othersEvents));
                recording_->others.loop = startLoop(Channel::others);
            }
        }
        if (cancelled) {
            // The capture never reached the recording, so finishCapture would not stop it; it is
            // handed over here instead.
            finishCancelledStart(capture);
        }
    } else if (refusesSystemAudio(systemError)) {
        logger_.notice("system audio denied; meeting {} records mic only",
                       platform::log::pub(id.uuidString()));
        micOnly = true;
        if (startCancelled()) {
            finishCancelledStart(nullptr);
        }
    } else {
        // A cancelled start drops the capture as it is.
        if (startCancelled()) {
            finishCancelledStart(nullptr);
        }
        if (capture) {
            capture->stop();
        }
        // starting_ is still set, so this asks for no stop; endStart decides whether a channel is
        // left to record.
        channelFailed(Channel::others, sonqua::localizedDescription(systemError), id);
        if (startCancelled()) {
            finishCancelledStart(nullptr);
        }
    }

    transcriber()->start();
    // The last check: a stop that comes after it waits for endStart, finds recording_ set and
    // tears the recording down the ordinary way.
    if (startCancelled()) {
        finishCancelledStart(nullptr);
    }

    std::unique_ptr<platform::SleepInhibitor::Inhibition> keepAwake;
    // A failure to hold off sleep is logged, and the recording goes on without it.
    try {
        keepAwake =
            environment_.keepAwake ? environment_.keepAwake->preventIdleSleep(keepAwakeReason) : nullptr;
    } catch (const std::exception& error) {
        logger_.error("keep-awake unavailable: {}", platform::log::pub(std::string(error.what())));
    }
    {
        std::lock_guard lock(mutex_);
        keepAwake_ = std::move(keepAwake);
        yield(LiveUpdate::state(id, Meeting::State::recording));
        if (micOnly) {
            yield(LiveUpdate::micOnly());
        }
    }
    logger_.info("meeting {} recording", platform::log::pub(id.uuidString()));
    return id;
}

bool MeetingRecorder::startCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelStart_;
}

// Does not return: it ends in CancellationError or in an earlier failure of the teardown, so
// callers need nothing after it. stopping is set first, so the ending streams close their loops
// quietly and channelFailed asks for no further stop.
void MeetingRecorder::finishCancelledStart(const SystemAudio& begun) {
    {
        std::lock_guard lock(mutex_);
        if (recording_) {
            recording_->stopping = true;
        }
        if (attach_) {
            attach_->cancel.request_stop();
        }
    }
    if (begun) {
        begun->stop();
    }
    finishCapture();
    throw platform::CancellationError();
}

void MeetingRecorder::endStart() {
    std::lock_guard lock(mutex_);
    starting_ = false;
    ++startsEnded_;
    startEnded_.notify_all();
    // A microphone that failed while the start ran, with no call audio left, ends the recording now.
    if (recording_ && recording_->you.failed && (!recording_->others.events || recording_->others.failed)) {
        requestStop();
    }
}

} // namespace tamsel
