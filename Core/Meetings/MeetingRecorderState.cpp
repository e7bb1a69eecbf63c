/*
 * Holds what the recording steps share, and carries their results to the live streams, the
 * transcriber and the store. Updates go through yield(), which walks the open streams with the
 * mutex held. Callbacks that may outlive this object reach it through a link, whose lock they take
 * before the mutex. An end the store refuses goes onto a list that a single helper job retries
 * until it is empty; a stored end is published and then wakes the transcriber. Destruction cuts
 * the link first, then stops the retries and waits for the threads.
 */
#include "Core/Meetings/MeetingRecorderState.h"

#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"

#include <exception>
#include <utility>

namespace tamsel {

MeetingRecorderState::MeetingRecorderState(std::shared_ptr<SpeechEngine> speechEngine,
                                           std::shared_ptr<Store> meetingStore, std::filesystem::path folder,
                                           std::shared_ptr<MeetingDiarizer> meetingDiarizer,
                                           MeetingRecorderEnvironment recorderEnvironment)
    : speech(std::move(speechEngine)), diarizer(std::move(meetingDiarizer)), store(std::move(meetingStore)),
      directory(std::move(folder)), environment(std::move(recorderEnvironment)) {
    link_->state = this;
}

MeetingRecorderState::~MeetingRecorderState() {
    {
        // Taking the link exclusively waits for callbacks already inside; later ones find null and
        // do nothing. This comes before the wait for the helpers, since a stream's end could
        // otherwise add a new job behind it.
        std::unique_lock lock(link_->mutex);
        link_->state = nullptr;
    }
    // An end still waiting for room stays recording in the store, for the next launch's recovery.
    closing_.request_stop();
    // The stop request has to precede this: the retry job sleeps and tries again for as long as
    // ends are unstored, so the wait might not end.
    helpers.waitForAll();
    std::vector<std::shared_ptr<platform::Task>> watchers;
    {
        std::lock_guard lock(mutex);
        // Taken out under the lock but waited for without it, because a watcher may need the mutex
        // in systemHealth() before it can finish.
        watchers.swap(watchers_);
    }
    for (const auto& watcher : watchers) {
        watcher->cancel();
        watcher->wait();
    }
}

MeetingRecording* MeetingRecorderState::current(const platform::UUID& meetingID) {
    return recording && recording->meeting.id == meetingID ? &*recording : nullptr;
}

MeetingRecorderState::LiveStream MeetingRecorderState::live() {
    auto [stream, continuation] = LiveStream::makeStream();
    const auto key = platform::UUID::random();
    {
        // One lock covers the first state and the registration, so no update can slip between them
        // and be missed.
        std::lock_guard lock(mutex);
        if (recording) {
            continuation.yield(MeetingLiveUpdate::state(recording->meeting.id, recording->meeting.state));
        }
        liveContinuations_.emplace(key, continuation);
    }
    // The entry goes shortly after its stream ends, on a helper thread; an update published in between
    // reaches the ended stream, which drops it.
    continuation.onTermination([link = link_, key](platform::TerminationReason) {
        std::shared_lock lock(link->mutex);
        if (auto* state = link->state) {
            // Handed to a helper because removeLive() takes the mutex, which the thread ending the
            // stream might hold already.
            state->helpers.run([state, key] { state->removeLive(key); });
        }
    });
    return std::move(stream);
}

void MeetingRecorderState::removeLive(const platform::UUID& key) {
    // Let go of after the lock: the last copy of a continuation finishes its stream.
    std::optional<LiveStream::Continuation> ended;
    // Declared after `ended` and so destroyed before it; in the other order the stream could
    // finish under the mutex.
    std::lock_guard lock(mutex);
    const auto entry = liveContinuations_.find(key);
    if (entry != liveContinuations_.end()) {
        ended = std::move(entry->second);
        liveContinuations_.erase(entry);
    }
}

void MeetingRecorderState::yield(const MeetingLiveUpdate& update) {
    for (const auto& [key, continuation] : liveContinuations_) {
        continuation.yield(update);
    }
}

void MeetingRecorderState::publish(const MeetingLiveUpdate& update) {
    std::lock_guard lock(mutex);
    yield(update);
}

void MeetingRecorderState::captureWarning(Segment::Channel channel, bool lost,
                                          const platform::UUID& meetingID) {
    MeetingRecording* active = current(meetingID);
    if (!active || active->stopping) {
        return;
    }
    active->channel(channel).warning = lost;
    std::optional<MeetingCaptureStatus> status;
    if (active->you.warning) {
        // A silent microphone with no call audio stream counts as no audio at all; with a stream
        // that has no warning it is callAudioOnly. When neither channel warns, `status` stays
        // empty and clears the earlier one.
        status = active->others.warning || !active->others.events ? MeetingCaptureStatus::noAudio
                                                                  : MeetingCaptureStatus::callAudioOnly;
    } else if (active->others.warning) {
        status = MeetingCaptureStatus::micOnly;
    }
    captureStatus = status;
    yield(MeetingLiveUpdate::captureWarning(meetingID, status));
}

void MeetingRecorderState::watchCallAudio(const SystemAudio& capture, const platform::UUID& meetingID) {
    std::erase_if(watchers_,
                  [](const std::shared_ptr<platform::Task>& watcher) { return watcher->isFinished(); });
    watchers_.push_back(platform::Task::start([this, capture, meetingID](std::stop_token stop) {
        // `lost` is an optional, so false (the audio is back) still enters the loop, and an empty
        // one leaves it. `this` stays valid because the destructor waits for the watchers.
        while (const auto lost = capture->callAudioLost().next(stop)) {
            systemHealth(*lost, meetingID);
        }
    }));
}

void MeetingRecorderState::systemHealth(bool lost, const platform::UUID& meetingID) {
    std::lock_guard lock(mutex);
    const MeetingRecording* active = current(meetingID);
    if (!active || active->stopping) {
        return;
    }
    yield(MeetingLiveUpdate::callAudioLost(lost));
}

std::optional<SavedMeetingAudio> MeetingRecorderState::savedHead() const {
    std::lock_guard lock(mutex);
    if (!recording) {
        return std::nullopt;
    }
    return SavedMeetingAudio{recording->meeting, recording->you.confirmed, recording->others.confirmed,
                             false};
}

std::shared_ptr<MeetingTranscriber> MeetingRecorderState::transcriber() {
    std::call_once(transcriberMade_, [this] {
        MeetingTranscriber::Context context;
        context.store = store;
        context.speech = speech;
        context.diarizer = diarizer;
        context.liveHead = [link = link_]() -> std::optional<SavedMeetingAudio> {
            std::shared_lock lock(link->mutex);
            return link->state ? link->state->savedHead() : std::nullopt;
        };
        context.publish = [link = link_](const MeetingLiveUpdate& update) {
            std::shared_lock lock(link->mutex);
            if (link->state) {
                link->state->publish(update);
            }
        };
        transcriber_ = environment.makeTranscriber(std::move(context));
    });
    return transcriber_;
}

void MeetingRecorderState::endKeepAwake() {
    std::unique_ptr<platform::SleepInhibitor::Inhibition> inhibition;
    {
        std::lock_guard lock(mutex);
        inhibition = std::move(keepAwake);
    }
    // Ended outside the lock: letting go may talk to the system.
    inhibition.reset();
}

bool MeetingRecorderState::hasUnstoredCloses() const {
    return !unstoredCloses_.empty();
}

void MeetingRecorderState::storeUnstoredClose() {
    for (;;) {
        std::optional<MeetingUnstoredClose> close;
        {
            std::lock_guard lock(mutex);
            if (unstoredCloses_.empty()) {
                return;
            }
            close = unstoredCloses_.front();
        }
        // Kept until stored, so a Stop that comes meanwhile waits for its own try instead of finding
        // nothing; a second store of the same end changes nothing.
        const auto drop = [&] {
            std::lock_guard lock(mutex);
            // True for the caller that removes the entry. When a Stop and the retry job store the
            // same end together, the other gets false and publishes nothing.
            return std::erase_if(unstoredCloses_, [&](const MeetingUnstoredClose& kept) {
                       return kept.meetingID == close->meetingID;
                   }) > 0;
        };
        // Any error ends this run. With A before B, a general store error keeps A in front and B
        // untried, while StoreDurabilityError removes A so that the next run begins with B.
        try {
            store->setSavedFrames(close->meetingID, close->you, close->others, close->endedAt, close->error,
                                  close->captureError);
        } catch (const StoreDurabilityError&) {
            // The row can no longer take it (it is gone, or no longer recording): nothing to keep.
            drop();
            throw;
        }
        if (!drop()) {
            continue;
        }
        logger.notice("meeting {} end stored", platform::log::pub(close->meetingID.uuidString()));
        {
            std::lock_guard lock(mutex);
            yield(MeetingLiveUpdate::captureEnded(close->meetingID));
            yield(MeetingLiveUpdate::state(close->meetingID, Meeting::State::processing));
            // The meeting is no longer the one being recorded: this is what has its page read it again.
            if (close->error) {
                yield(MeetingLiveUpdate::transcriptionFailed(close->meetingID, *close->error));
            }
        }
        // After the end is stored and without the mutex, which the transcriber's callbacks take.
        transcriber()->wake();
    }
}

void MeetingRecorderState::keepUnstoredClose(MeetingUnstoredClose close) {
    std::erase_if(unstoredCloses_,
                  [&](const MeetingUnstoredClose& kept) { return kept.meetingID == close.meetingID; });
    unstoredCloses_.push_back(std::move(close));
    if (!retryingUnstored_) {
        retryingUnstored_ = true;
        helpers.run([this] { retryUnstoredCloses(closing_.get_token()); });
    }
}

void MeetingRecorderState::retryUnstoredCloses(std::stop_token stop) {
    // Sleeps first, so a new job makes its first try five seconds after it begins; a false from
    // the sleep ends the loop.
    while (environment.clock->sleepFor(unstoredCloseRetry, stop)) {
        try {
            storeUnstoredClose();
        } catch (...) {
            // Still no room, or a meeting that can no longer take its end (dropped): the next turn goes on.
        }
        std::lock_guard lock(mutex);
        // Checked and cleared under one lock. Otherwise an end kept in between would find the flag
        // still set and start no job of its own.
        if (unstoredCloses_.empty()) {
            retryingUnstored_ = false;
            return;
        }
    }
}

} // namespace tamsel
