#include "Core/Meetings/MeetingRecorder.h"

#include "Core/Meetings/MeetingChannelWriter.h"
#include "Core/Meetings/MeetingRecordingFinish.h"
#include "Core/Meetings/MeetingRecordingStart.h"
#include "Core/Meetings/MeetingRetryAdmission.h"
#include "Core/Meetings/RecordingFailureText.h"
#include "Core/Model/Decibels.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/DiskFull.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/SpeechModelFailureText.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tamsel {

MeetingRecorder::StartError::StartError(Case value)
    : platform::Error("a meeting is already being recorded"), value_(value) {}

MeetingRecorder::MeetingRecorder(std::shared_ptr<SpeechEngine> speech, std::shared_ptr<Store> store,
                                 std::filesystem::path directory, std::shared_ptr<MeetingDiarizer> diarizer,
                                 Environment environment)
    : speech_(std::move(speech)), diarizer_(std::move(diarizer)), store_(std::move(store)),
      directory_(std::move(directory)), environment_(std::move(environment)) {
    link_->recorder = this;
}

MeetingRecorder::~MeetingRecorder() {
    try {
        stop();
    } catch (...) {
        // The meeting keeps what the store took; nobody is left to tell.
    }
    {
        std::unique_lock lock(link_->mutex);
        link_->recorder = nullptr;
    }
    // An end still waiting for room stays recording in the store, for the next launch's recovery.
    closing_.request_stop();
    helpers_.waitForAll();
    std::vector<TaskHandle> watchers;
    {
        std::lock_guard lock(mutex_);
        watchers.swap(watchers_);
    }
    for (const auto& watcher : watchers) {
        watcher->cancel();
        watcher->wait();
    }
}

std::optional<MeetingRecorder::CaptureStatus> MeetingRecorder::captureStatus() const {
    std::lock_guard lock(mutex_);
    return captureStatus_;
}

std::optional<platform::UUID> MeetingRecorder::activeMeetingID() const {
    std::lock_guard lock(mutex_);
    if (!recording_) {
        return std::nullopt;
    }
    return recording_->meeting.id;
}

MeetingRecorder::LiveStream MeetingRecorder::live() {
    auto [stream, continuation] = LiveStream::makeStream();
    const auto key = platform::UUID::random();
    {
        std::lock_guard lock(mutex_);
        if (recording_) {
            continuation.yield(LiveUpdate::state(recording_->meeting.id, recording_->meeting.state));
        }
        liveContinuations_.emplace(key, continuation);
    }
    // The entry goes shortly after its stream ends, on a thread of the recorder's; an update published
    // in between reaches the ended stream, which drops it.
    continuation.onTermination([link = link_, key](platform::TerminationReason) {
        std::shared_lock lock(link->mutex);
        if (auto* recorder = link->recorder) {
            recorder->helpers_.run([recorder, key] { recorder->removeLive(key); });
        }
    });
    return std::move(stream);
}

void MeetingRecorder::removeLive(const platform::UUID& key) {
    // Let go of after the lock: the last copy of a continuation finishes its stream.
    std::optional<LiveStream::Continuation> ended;
    std::lock_guard lock(mutex_);
    const auto entry = liveContinuations_.find(key);
    if (entry != liveContinuations_.end()) {
        ended = std::move(entry->second);
        liveContinuations_.erase(entry);
    }
}

void MeetingRecorder::yield(const LiveUpdate& update) {
    for (const auto& [key, continuation] : liveContinuations_) {
        continuation.yield(update);
    }
}

void MeetingRecorder::publish(const LiveUpdate& update) {
    std::lock_guard lock(mutex_);
    yield(update);
}

std::optional<SavedMeetingAudio> MeetingRecorder::savedHead() const {
    std::lock_guard lock(mutex_);
    if (!recording_) {
        return std::nullopt;
    }
    return SavedMeetingAudio{recording_->meeting, recording_->you.confirmed, recording_->others.confirmed,
                             false};
}

std::shared_ptr<MeetingTranscriber> MeetingRecorder::transcriber() {
    std::call_once(transcriberMade_, [this] {
        MeetingTranscriber::Context context;
        context.store = store_;
        context.speech = speech_;
        context.diarizer = diarizer_;
        context.liveHead = [link = link_]() -> std::optional<SavedMeetingAudio> {
            std::shared_lock lock(link->mutex);
            return link->recorder ? link->recorder->savedHead() : std::nullopt;
        };
        context.publish = [link = link_](const LiveUpdate& update) {
            std::shared_lock lock(link->mutex);
            if (link->recorder) {
                link->recorder->publish(update);
            }
        };
        transcriber_ = environment_.makeTranscriber(std::move(context));
    });
    return transcriber_;
}

platform::UUID MeetingRecorder::start(const std::string& title, const std::string& source) {
    {
        std::lock_guard lock(mutex_);
        if (recording_ || starting_ || teardown_) {
            throw StartError(StartError::alreadyRecording);
        }
        starting_ = true;
        captureStatus_.reset();
        cancelStart_ = false;
    }
    struct StartEnd {
        MeetingRecorder& recorder;
        ~StartEnd() { recorder.endStart(); }
    } startEnd{*this};
    return MeetingRecordingStart(*this).run(title, source);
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

bool MeetingRecorder::attachSystemAudio() {
    std::unique_lock lock(mutex_);
    if (const auto running = attach_) {
        lock.unlock();
        return running->result.wait().value_or(false);
    }
    // A start under way takes care of system audio itself: two captures would write one file.
    if (!recording_ || recording_->stopping || starting_) {
        return false;
    }
    const auto attach = std::make_shared<Attach>();
    attach_ = attach;
    lock.unlock();

    bool attached = false;
    try {
        attached = attachSystemCapture(attach->cancel.get_token());
    } catch (...) {
        // Whatever went wrong, the recording goes on without system audio.
    }
    lock.lock();
    attach_.reset();
    lock.unlock();
    attach->result.deliver(attached);
    return attached;
}

bool MeetingRecorder::attachSystemCapture(std::stop_token cancel) {
    platform::UUID meetingID;
    {
        std::lock_guard lock(mutex_);
        if (!recording_ || recording_->others.events || recording_->stopping ||
            recording_->meeting.state != Meeting::State::recording) {
            return false;
        }
        meetingID = recording_->meeting.id;
    }
    SystemAudio capture;
    std::optional<AudioEventStream> events;
    try {
        capture = environment_.makeSystemAudio();
        events.emplace(capture->start());
    } catch (...) {
        logger_.error("mid-meeting system audio attach failed: {}",
                      platform::log::pub(sonqua::localizedDescription(std::current_exception())));
        if (capture) {
            capture->stop();
        }
        return false;
    }
    {
        // The recorder may have moved on while the capture started.
        std::lock_guard lock(mutex_);
        Recording* recording = current(meetingID);
        if (recording && !recording->stopping && !recording->others.events && !cancel.stop_requested()) {
            recording->systemCapture = capture;
            recording->others.events = std::make_shared<AudioEventStream>(std::move(*events));
            recording->others.loop = startLoop(Channel::others);
            watchCallAudio(capture, meetingID);
        } else {
            events.reset();
        }
    }
    if (!events) {
        capture->stop();
        return false;
    }
    logger_.info("meeting {} attached system audio mid-call", platform::log::pub(meetingID.uuidString()));
    return true;
}

void MeetingRecorder::watchCallAudio(const SystemAudio& capture, const platform::UUID& meetingID) {
    std::erase_if(watchers_, [](const TaskHandle& watcher) { return watcher->isFinished(); });
    watchers_.push_back(platform::Task::start([this, capture, meetingID](std::stop_token stop) {
        while (const auto lost = capture->callAudioLost().next(stop)) {
            systemHealth(*lost, meetingID);
        }
    }));
}

void MeetingRecorder::stop() {
    std::unique_lock lock(mutex_);
    if (starting_) {
        cancelStart_ = true;
        const std::uint64_t ended = startsEnded_;
        startEnded_.wait(lock, [&] { return startsEnded_ != ended; });
    }
    if (const auto finishing = teardown_) {
        lock.unlock();
        std::exception_ptr failure;
        try {
            finishing->wait();
        } catch (...) {
            failure = std::current_exception();
        }
        // A teardown whose end the store refused kept it: this Stop stores it, as one after it would.
        lock.lock();
        const bool unstored = !unstoredCloses_.empty();
        lock.unlock();
        if (unstored) {
            closeUnstoredOnStop();
            return;
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return;
    }
    if (!recording_) {
        // A recording that ended while its end could not be stored is closed now.
        if (!unstoredCloses_.empty()) {
            lock.unlock();
            closeUnstoredOnStop();
        }
        return;
    }
    recording_->stopping = true;
    if (attach_) {
        attach_->cancel.request_stop();
    }
    const auto finishing = std::make_shared<platform::OneShot<bool>>();
    teardown_ = finishing;
    lock.unlock();

    std::exception_ptr failure;
    try {
        MeetingRecordingFinish(*this).run();
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    teardown_.reset();
    lock.unlock();
    if (failure) {
        finishing->fail(failure);
        std::rethrow_exception(failure);
    }
    finishing->deliver(true);
}

void MeetingRecorder::storeUnstoredClose() {
    for (;;) {
        std::optional<UnstoredClose> close;
        {
            std::lock_guard lock(mutex_);
            if (unstoredCloses_.empty()) {
                return;
            }
            close = unstoredCloses_.front();
        }
        // Kept until stored, so a Stop that comes meanwhile waits for its own try instead of finding
        // nothing; a second store of the same end changes nothing.
        const auto drop = [&] {
            std::lock_guard lock(mutex_);
            return std::erase_if(unstoredCloses_, [&](const UnstoredClose& kept) {
                       return kept.meetingID == close->meetingID;
                   }) > 0;
        };
        try {
            store_->setSavedFrames(close->meetingID, close->you, close->others, close->endedAt, close->error,
                                   close->captureError);
        } catch (const Store::DurabilityError&) {
            // The row can no longer take it (it is gone, or no longer recording): nothing to keep.
            drop();
            throw;
        }
        if (!drop()) {
            continue;
        }
        logger_.notice("meeting {} end stored", platform::log::pub(close->meetingID.uuidString()));
        {
            std::lock_guard lock(mutex_);
            yield(LiveUpdate::captureEnded(close->meetingID));
            yield(LiveUpdate::state(close->meetingID, Meeting::State::processing));
            // The meeting is no longer the one being recorded: this is what has its page read it again.
            if (close->error) {
                yield(LiveUpdate::transcriptionFailed(close->meetingID, *close->error));
            }
        }
        transcriber()->wake();
    }
}

void MeetingRecorder::closeUnstoredOnStop() {
    try {
        storeUnstoredClose();
    } catch (...) {
        if (isDiskFull(std::current_exception())) {
            throw platform::Error(RecordingFailureText::endNotStored);
        }
        throw;
    }
}

void MeetingRecorder::keepUnstoredClose(UnstoredClose close) {
    std::erase_if(unstoredCloses_,
                  [&](const UnstoredClose& kept) { return kept.meetingID == close.meetingID; });
    unstoredCloses_.push_back(std::move(close));
    if (!retryingUnstored_) {
        retryingUnstored_ = true;
        helpers_.run([this] { retryUnstoredCloses(closing_.get_token()); });
    }
}

void MeetingRecorder::retryUnstoredCloses(std::stop_token stop) {
    while (environment_.clock->sleepFor(unstoredCloseRetry, stop)) {
        try {
            storeUnstoredClose();
        } catch (...) {
            // Still no room, or a meeting that can no longer take its end (dropped): the next turn goes on.
        }
        std::lock_guard lock(mutex_);
        if (unstoredCloses_.empty()) {
            retryingUnstored_ = false;
            return;
        }
    }
}

void MeetingRecorder::endKeepAwake() {
    std::unique_ptr<platform::SleepInhibitor::Inhibition> inhibition;
    {
        std::lock_guard lock(mutex_);
        inhibition = std::move(keepAwake_);
    }
    // Ended outside the lock: letting go may talk to the system.
    inhibition.reset();
}

MeetingRecorder::TaskHandle MeetingRecorder::startLoop(Channel channel) {
    return platform::Task::start([this, channel](std::stop_token stop) {
        MeetingChannelWriter(*this, channel, std::move(stop)).run();
    });
}

MeetingRecorder::Recording* MeetingRecorder::current(const platform::UUID& meetingID) {
    return recording_ && recording_->meeting.id == meetingID ? &*recording_ : nullptr;
}

void MeetingRecorder::captureWarning(Channel channel, bool lost, const platform::UUID& meetingID) {
    Recording* recording = current(meetingID);
    if (!recording || recording->stopping) {
        return;
    }
    recording->channel(channel).warning = lost;
    std::optional<CaptureStatus> status;
    if (recording->you.warning) {
        status = recording->others.warning || !recording->others.events ? CaptureStatus::noAudio
                                                                        : CaptureStatus::callAudioOnly;
    } else if (recording->others.warning) {
        status = CaptureStatus::micOnly;
    }
    captureStatus_ = status;
    yield(LiveUpdate::captureWarning(meetingID, status));
}

void MeetingRecorder::channelFailed(Channel channel, const std::string& reason,
                                    const platform::UUID& meetingID) {
    std::string message;
    {
        std::lock_guard lock(mutex_);
        Recording* recording = current(meetingID);
        if (!recording) {
            return;
        }
        ChannelCapture& capture = recording->channel(channel);
        capture.failed = true;
        capture.gapReason = channelStoppedGap;
        message = (channel == Channel::you ? "Microphone stopped. " : "Call audio stopped. ") + reason;
        recording->meeting.captureError = message;
    }
    try {
        store_->setCaptureError(message, meetingID);
    } catch (...) {
        // The text stays on the recording and reaches the store with the saved counts.
    }
    std::lock_guard lock(mutex_);
    Recording* recording = current(meetingID);
    if (!recording || recording->stopping) {
        return;
    }
    captureWarning(channel, true, meetingID);
    // Without a channel left to record, the recording ends; a start under way applies this when it ends.
    if (!starting_ && recording->you.failed && (!recording->others.events || recording->others.failed)) {
        requestStop();
    }
}

void MeetingRecorder::requestStop() {
    helpers_.run([this] {
        try {
            stop();
        } catch (...) {
            // The stop has stored and published what it could; nobody waits for this one.
        }
    });
}

void MeetingRecorder::resumeSavedAudio() {
    std::exception_ptr notReady;
    try {
        // Without an engine there is nothing to get ready.
        if (speech_) {
            speech_->ensureReady();
        }
    } catch (...) {
        notReady = std::current_exception();
    }
    if (!notReady) {
        const auto drain = transcriber();
        drain->start();
        drain->wake();
        return;
    }
    // Each pass takes the oldest meeting still waiting; one that holds an error waits no more.
    const std::string description = SpeechModelFailureText::of(notReady);
    for (;;) {
        std::optional<Meeting> waiting;
        try {
            waiting = store_->pendingTranscription(std::nullopt);
            if (!waiting) {
                return;
            }
            store_->setTranscriptionError(description, waiting->id, std::nullopt);
        } catch (...) {
            return;
        }
        std::lock_guard lock(mutex_);
        yield(LiveUpdate::transcriptionFailed(waiting->id, description));
    }
}

void MeetingRecorder::retryTranscription(const platform::UUID& meetingID) {
    admitRetry(meetingID);
    resumeSavedAudio();
}

void MeetingRecorder::admitRetry(const platform::UUID& meetingID) {
    MeetingRetryAdmission(store_, directory_).admit(meetingID);
}

void MeetingRecorder::systemHealth(bool lost, const platform::UUID& meetingID) {
    std::lock_guard lock(mutex_);
    const Recording* recording = current(meetingID);
    if (!recording || recording->stopping) {
        return;
    }
    yield(LiveUpdate::callAudioLost(lost));
}

} // namespace tamsel
