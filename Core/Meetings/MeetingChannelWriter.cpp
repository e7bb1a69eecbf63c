/*
 * Runs one channel's write loop: it waits for the next capture event without the lock, then takes
 * the lock, looks the recording up again by its id and handles the event. A chunk is placed on the
 * timeline, a stretch the file lacks before it goes to the store and is then written as silence,
 * and the samples not yet covered are appended. Dropped and route-change events only leave a
 * reason for the next gap. A stream that fails or ends unasked goes to MeetingChannelFailure,
 * while a failed write asks for the whole recording to stop.
 */
#include "Core/Meetings/MeetingChannelWriter.h"

#include "Audio/Capture/AudioChunk.h"
#include "Core/Meetings/MeetingChannelFailure.h"
#include "Core/Meetings/MeetingChannelTimeline.h"
#include "Core/Meetings/MeetingRecordingStop.h"
#include "Core/Meetings/RecordingFailureText.h"
#include "Core/Model/Decibels.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/Unlocked.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <algorithm>
#include <exception>
#include <span>

namespace tamsel {
namespace {

constexpr const char* callbacksAbsent = "callbacks absent";
constexpr const char* captureOverflow = "capture overflow";
constexpr const char* routeChanged = "route changed";
constexpr const char* captureDiscontinuity = "capture discontinuity";
constexpr const char* endedUnexpectedly = "Audio capture ended unexpectedly.";

} // namespace

MeetingChannelWriter::MeetingChannelWriter(MeetingRecorderState& state, Channel channel, std::stop_token stop)
    : state_(state), channel_(channel), stop_(std::move(stop)) {}

std::shared_ptr<platform::Task> MeetingChannelWriter::start(MeetingRecorderState& state, Channel channel) {
    // The task holds the state by reference, so the state must outlive it. Since start() is called
    // with the lock held, run() waits at its first lock until the caller has finished setting up
    // the channel.
    return platform::Task::start([&state, channel](std::stop_token stop) {
        MeetingChannelWriter(state, channel, std::move(stop)).run();
    });
}

void MeetingChannelWriter::run() {
    const Channel channel = channel_;
    {
        std::lock_guard lock(state_.mutex);
        if (!state_.recording) {
            return;
        }
        const MeetingChannelCapture& capture = state_.recording->channel(channel);
        if (!capture.events) {
            return;
        }
        meetingID_ = state_.recording->meeting.id;
        events_ = capture.events;
        writer_ = capture.writer;
    }

    for (;;) {
        std::optional<AudioEvent> event;
        std::exception_ptr failure;
        try {
            event = events_->next(stop_);
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked before the outcome of next(), so a wait cut short by the task's stop is not
        // reported as a channel failure.
        if (stop_.stop_requested()) {
            return;
        }
        if (failure || !event) {
            {
                std::lock_guard lock(state_.mutex);
                MeetingRecording* recording = state_.current(meetingID_);
                // A stream that ends because a stop ended its source ends the loop quietly.
                if (!recording || (!failure && recording->stopping)) {
                    return;
                }
            }
            MeetingChannelFailure(state_).report(
                channel, failure ? sonqua::localizedDescription(failure) : endedUnexpectedly, meetingID_);
            return;
        }

        int wakes = 0;
        {
            std::unique_lock lock(state_.mutex);
            MeetingRecording* recording = state_.current(meetingID_);
            if (const AudioChunk* chunk = event->chunkIfAny()) {
                if (!recording) {
                    return;
                }
                try {
                    wakes = writeChunk(lock, *chunk);
                } catch (...) {
                    // writeFailed() locks the same mutex, which is not recursive, so it must be
                    // free here.
                    lock.unlock();
                    writeFailed(std::current_exception());
                    return;
                }
            } else if (std::holds_alternative<AudioEvent::Dropped>(event->value)) {
                // Nothing is written yet: the reason waits until a later chunk shows how far the
                // file lags, and another event may replace it before then.
                if (recording) {
                    recording->channel(channel).gapReason = captureOverflow;
                }
            } else if (std::holds_alternative<AudioEvent::RouteChanged>(event->value)) {
                if (recording) {
                    recording->channel(channel).gapReason = routeChanged;
                }
            } else if (std::holds_alternative<AudioEvent::Interrupted>(event->value)) {
                state_.captureWarning(channel, true, meetingID_);
            } else {
                state_.captureWarning(channel, false, meetingID_);
            }
        }
        // The transcriber is woken only after the lock is released. With 1000 frames in the file,
        // a chunk of 480 samples placed at 1480 gives two wakes, one for the silence up to 1480
        // and one for the samples up to 1960.
        for (int wake = 0; wake < wakes; ++wake) {
            state_.transcriber()->wake();
        }
    }
}

int MeetingChannelWriter::writeChunk(std::unique_lock<std::mutex>& lock, const AudioChunk& chunk) {
    const Channel channel = channel_;
    WavWriter& writer = *writer_;
    MeetingChannelTimeline& timeline = state_.current(meetingID_)->channel(channel).timeline;
    // This comes before place(), which would take a different run id as a new run and move the
    // timeline back to the old one.
    if (timeline.isLate(chunk)) {
        return 0;
    }
    const std::int64_t position = timeline.place(chunk, writer.framesWritten());
    int wakes = 0;

    // Fills the file with silence up to `through`, after the store has the gap.
    const auto fillGap = [&](std::int64_t through, const std::string& reason) {
        const std::int64_t from = writer.framesWritten();
        // The store comes first: if it throws, no silence is written, so the file holds no gap the
        // store does not know. The call also releases the lock for a while, hence the new lookup
        // of the recording before its count is set.
        recordGap(lock, from, through, reason);
        writer.appendSilence(through - from);
        if (MeetingRecording* recording = state_.current(meetingID_)) {
            recording->channel(channel).confirmed = writer.framesWritten();
        }
        ++wakes;
    };

    if (writer.framesWritten() < position) {
        const auto& pending = state_.current(meetingID_)->channel(channel).gapReason;
        fillGap(position, pending.value_or(callbacksAbsent));
    }
    if (chunk.missingFrames > 0) {
        const std::int64_t end = MeetingChannelTimeline::advance(position, chunk.missingFrames);
        if (writer.framesWritten() < end) {
            fillGap(end, captureOverflow);
        }
    } else if (chunk.missingFrames == 0 && chunk.droppedSourceFrames > 0) {
        // Source frames were lost but the timeline lacks none, so the store gets an empty range at
        // the file's end and no silence is written.
        const std::int64_t at = writer.framesWritten();
        recordGap(lock, at, at, captureDiscontinuity);
    }

    MeetingRecording* recording = state_.current(meetingID_);
    if (!recording) {
        return wakes;
    }
    recording->channel(channel).gapReason.reset();
    if (chunk.samples.empty()) {
        return wakes;
    }
    // Frames the file already covers are skipped. With 1200 written and 480 samples placed at
    // 1000, covered is 200 and the last 280 are appended; placed at -100 in an empty file, the
    // first 100 samples, from before the start, are dropped.
    const std::int64_t covered = writer.framesWritten() - position;
    const auto sampleCount = static_cast<std::int64_t>(chunk.samples.size());
    if (covered >= sampleCount) {
        return wakes;
    }
    const auto appended = std::span<const float>(chunk.samples)
                              .subspan(static_cast<std::size_t>(std::max<std::int64_t>(covered, 0)));
    writer.append(appended);
    recording->channel(channel).confirmed = writer.framesWritten();
    ++wakes;
    if (channel == Channel::you) {
        state_.yield(MeetingLiveUpdate::level(decibels(appended)));
    }
    return wakes;
}

void MeetingChannelWriter::recordGap(std::unique_lock<std::mutex>& lock, std::int64_t from,
                                     std::int64_t through, const std::string& reason) {
    if (from < 0) {
        throw StoreDurabilityError(StoreDurabilityError::invalidFrameRange);
    }
    platform::unlocked(lock, [&] { state_.store->captureGaps(meetingID_, channel_, from, through, reason); });
}

void MeetingChannelWriter::writeFailed(const std::exception_ptr& error) {
    const std::string message = RecordingFailureText::of(error);
    std::lock_guard lock(state_.mutex);
    MeetingRecording* recording = state_.current(meetingID_);
    if (!recording) {
        return;
    }
    // Kept even while a stop is under way; only the request for a stop depends on that.
    recording->failure = message;
    state_.logger.error("meeting {} recording failed: {}", platform::log::pub(meetingID_.uuidString()),
                        platform::log::pub(sonqua::localizedDescription(error)));
    state_.yield(MeetingLiveUpdate::transcriptionFailed(meetingID_, message));
    if (!recording->stopping) {
        MeetingRecordingStop(state_).request();
    }
}

} // namespace tamsel
