#include "Core/Meetings/MeetingRecorder.h"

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

} // namespace tamsel
