#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"

#include <utility>

#include "Core/Store/Store.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace tamsel {
namespace {

constexpr Segment::Channel transcriberChannels[] = {Segment::Channel::you, Segment::Channel::others};

bool anyBusy(const SavedAudioTranscriber::Channels& channels) {
    for (const auto& [channel, state] : channels) {
        if (state.busy()) {
            return true;
        }
    }
    return false;
}

// The stored meeting as a closed head, when it is one: processing, with both saved counts.
std::optional<SavedMeetingAudio> closedHeadOf(const std::optional<Meeting>& meeting) {
    if (!meeting || meeting->transcriptionError || meeting->state != Meeting::State::processing ||
        !meeting->you.savedThroughFrame || !meeting->others.savedThroughFrame) {
        return std::nullopt;
    }
    return SavedMeetingAudio{*meeting, *meeting->you.savedThroughFrame, *meeting->others.savedThroughFrame,
                             true};
}

} // namespace

SavedAudioTranscriber::SavedAudioTranscriber(Context context, SegmenterMaker makeSegmenter)
    : context_(std::move(context)), makeSegmenter_(std::move(makeSegmenter)),
      wakes_(platform::AsyncStream<bool>::makeStream(platform::BufferingPolicy::bufferingNewest(1))) {}

SavedAudioTranscriber::~SavedAudioTranscriber() {
    // A drain that is under way finishes first; the wait for the next wake ends at once.
    if (task_.joinable()) {
        task_.request_stop();
        task_.join();
    }
}

void SavedAudioTranscriber::start() {
    std::lock_guard lock(taskMutex_);
    if (task_.joinable()) {
        return;
    }
    task_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

void SavedAudioTranscriber::wake() {
    wakes_.second.yield(true);
}

void SavedAudioTranscriber::run(std::stop_token stop) {
    while (wakes_.first.next(stop)) {
        drain();
    }
}

void SavedAudioTranscriber::drain() {
    for (;;) {
        const auto head = nextHead();
        if (!head) {
            return;
        }
        const platform::UUID id = head->meeting.id;
        if (id != selectedID_) {
            if (selectedID_) {
                if (selectedClosed_) {
                    closedID_ = selectedID_;
                    closedChannels_ = std::move(channels_);
                } else {
                    liveID_ = selectedID_;
                    liveChannels_ = std::move(channels_);
                }
                channels_.clear();
            }
            if (head->closed && id != liveID_) {
                channels_ = closedID_ == id ? std::move(closedChannels_) : Channels{};
                closedID_.reset();
                closedChannels_.clear();
            } else {
                channels_ = liveID_ == id ? std::move(liveChannels_) : Channels{};
                liveID_.reset();
                liveChannels_.clear();
            }
            selectedID_ = id;
        }
        selectedClosed_ = head->closed;
        reconsider_ = false;
        yielded_ = false;
        bool progressed = false;
        try {
            for (const Segment::Channel channel : transcriberChannels) {
                if (head->closed) {
                    const Segment::Channel other =
                        channel == Segment::Channel::you ? Segment::Channel::others : Segment::Channel::you;
                    const auto mine = channels_.find(channel);
                    const auto theirs = channels_.find(other);
                    // Caught up here while the other channel is inside an utterance: that one first.
                    if (mine != channels_.end() && mine->second.caughtUp() && theirs != channels_.end() &&
                        theirs->second.busy()) {
                        continue;
                    }
                }
                if (process(channel, *head)) {
                    progressed = true;
                }
            }
            if (head->closed && complete(*head)) {
                lastClosedID_ = id;
                discard(id);
                preferLive_ = true;
                continue;
            }
        } catch (...) {
            const auto error = std::current_exception();
            discard(id);
            if (head->closed) {
                lastClosedID_ = id;
            }
            preferLive_ = true;
            const std::string message = sonqua::localizedDescription(error);
            try {
                context_.store->setTranscriptionError(message, id, std::nullopt);
            } catch (...) {
                // The meeting could not be set aside: say why and let the next wake try again.
                context_.publish(MeetingLiveUpdate::transcriptionFailed(
                    id, sonqua::localizedDescription(std::current_exception())));
                return;
            }
            context_.publish(MeetingLiveUpdate::transcriptionFailed(id, message));
            continue;
        }
        if (yielded_ || !progressed) {
            if (head->closed) {
                lastClosedID_ = id;
            }
            preferLive_ = head->closed;
            reconsider_ = true;
            if (!progressed) {
                if (head->closed) {
                    return;
                }
                std::optional<Meeting> pending;
                try {
                    pending = context_.store->pendingTranscription(lastClosedID_);
                } catch (...) {
                }
                if (!pending) {
                    return;
                }
            }
        }
    }
}

std::optional<SavedMeetingAudio> SavedAudioTranscriber::nextHead() {
    const Store& store = *context_.store;
    const auto readMeeting = [&store](const platform::UUID& id) -> std::optional<Meeting> {
        try {
            return store.meetingRecord(id);
        } catch (...) {
            return std::nullopt;
        }
    };
    const std::optional<SavedMeetingAudio> live = context_.liveHead ? context_.liveHead() : std::nullopt;
    if (selectedID_) {
        const auto selected = readMeeting(*selectedID_);
        if (!selected || selected->transcriptionError) {
            discard(*selectedID_);
        } else if (!reconsider_) {
            if (live && live->meeting.id == *selectedID_) {
                return live;
            }
            if (auto closed = closedHeadOf(selected);
                closed && (selectedClosed_ || !anyBusy(closedChannels_))) {
                return closed;
            }
        }
    }
    std::optional<SavedMeetingAudio> liveCandidate;
    if (live) {
        const auto stored = readMeeting(live->meeting.id);
        if (stored && !stored->transcriptionError &&
            (stored->you.processedThroughFrame.value_or(0) < live->youFrames ||
             stored->others.processedThroughFrame.value_or(0) < live->othersFrames)) {
            liveCandidate = live;
        }
    }
    if (preferLive_ && liveCandidate) {
        return liveCandidate;
    }
    std::optional<platform::UUID> closedCandidate;
    if (selectedID_ && selectedClosed_ && anyBusy(channels_)) {
        closedCandidate = selectedID_;
    } else if (closedID_ && anyBusy(closedChannels_)) {
        closedCandidate = closedID_;
    }
    if (closedCandidate) {
        if (auto closed = closedHeadOf(readMeeting(*closedCandidate))) {
            return closed;
        }
        discard(*closedCandidate);
    }
    std::optional<Meeting> pending;
    try {
        pending = store.pendingTranscription(lastClosedID_);
    } catch (...) {
    }
    if (pending && pending->you.savedThroughFrame && pending->others.savedThroughFrame) {
        return SavedMeetingAudio{*pending, *pending->you.savedThroughFrame,
                                 *pending->others.savedThroughFrame, true};
    }
    return liveCandidate;
}

void SavedAudioTranscriber::discard(platform::UUID meetingID) {
    if (selectedID_ == meetingID) {
        selectedID_.reset();
        channels_.clear();
        reconsider_ = true;
    }
    if (liveID_ == meetingID) {
        liveID_.reset();
        liveChannels_.clear();
    }
    if (closedID_ == meetingID) {
        closedID_.reset();
        closedChannels_.clear();
    }
}

} // namespace tamsel
