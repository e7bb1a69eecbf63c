/*
 * Turns the audio events of a channel into a WAV file whose frames line up with a timeline counted
 * from the recording's start. runChannel copies what it needs under mutex_, waits for events
 * without it, then locks again for each event and asks current whether the recording is still
 * there. writeChunk places a chunk through chunkPosition and fills holes with silence once the
 * store has the gap. A failed write asks for the whole recording to stop, while a failed stream
 * marks its channel and asks for a stop only when no channel is left.
 */
#include "Core/Meetings/MeetingRecorder.h"

#include "Audio/Capture/CaptureStreamError.h"
#include "Core/Model/Decibels.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/Unlocked.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <span>
#include <utility>

namespace tamsel {
namespace {

constexpr const char* callbacksAbsent = "callbacks absent";
constexpr const char* captureOverflow = "capture overflow";
constexpr const char* routeChanged = "route changed";
constexpr const char* channelStopped = "channel stopped";
constexpr const char* captureDiscontinuity = "capture discontinuity";
constexpr const char* endedUnexpectedly = "Audio capture ended unexpectedly.";

// Signed overflow is undefined in C++, so the builtin checks the sum and an overflow becomes
// invalidClock, which runChannel hands to writeFailed like a failed write.
std::int64_t addFrames(std::int64_t position, std::int64_t frames) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(position, frames, &sum)) {
        throw CaptureStreamError::invalidClock();
    }
    return sum;
}

// Frames from `origin` to `time` on one host clock, negative for a time before the origin: a shared
// source may have begun its capture before the recording did. Throws invalidClock only for a distance
// beyond the timeline's range.
std::int64_t framesFromOrigin(std::uint64_t time, std::uint64_t origin) {
    if (time >= origin) {
        return AudioChunk::framePosition(time, origin);
    }
    return -AudioChunk::framePosition(origin, time);
}

} // namespace

// Call with mutex_ held and the channel's events and writer set: runChannel begins by locking
// mutex_ and returns at once when it finds no recording or no events.
MeetingRecorder::TaskHandle MeetingRecorder::startLoop(Channel channel) {
    return platform::Task::start(
        [this, channel](std::stop_token stop) { runChannel(channel, std::move(stop)); });
}

// Call with mutex_ held. The pointer is good only until the lock is let go, so after a call such
// as recordGap it has to be asked for again. Another id gives null, which keeps a late loop off a
// newer recording.
MeetingRecorder::Recording* MeetingRecorder::current(const platform::UUID& meetingID) {
    return recording_ && recording_->meeting.id == meetingID ? &*recording_ : nullptr;
}

void MeetingRecorder::runChannel(Channel channel, std::stop_token stop) {
    LoopSnapshot loop{channel, {}, 0, 0, nullptr, nullptr};
    {
        std::lock_guard lock(mutex_);
        if (!recording_) {
            return;
        }
        const ChannelCapture& capture = recording_->channel(channel);
        if (!capture.events) {
            return;
        }
        loop = {channel,        recording_->meeting.id, recording_->t0, recording_->continuousOrigin,
                capture.events, capture.writer};
    }

    for (;;) {
        std::optional<AudioEvent> event;
        std::exception_ptr failure;
        try {
            event = loop.events->next(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked before the result is looked at: a cancelled loop drops even an event it already
        // has and reports no failure.
        if (stop.stop_requested()) {
            return;
        }
        if (failure || !event) {
            {
                std::lock_guard lock(mutex_);
                Recording* recording = current(loop.meetingID);
                // A stream that ends because a stop ended its source ends the loop quietly.
                if (!recording || (!failure && recording->stopping)) {
                    return;
                }
            }
            // channelFailed locks mutex_ itself, and one thread must not lock a std::mutex twice,
            // so the check above sits in its own scope.
            channelFailed(channel, failure ? sonqua::localizedDescription(failure) : endedUnexpectedly,
                          loop.meetingID);
            return;
        }

        int wakes = 0;
        {
            std::unique_lock lock(mutex_);
            Recording* recording = current(loop.meetingID);
            if (const AudioChunk* chunk = event->chunkIfAny()) {
                if (!recording) {
                    return;
                }
                try {
                    wakes = writeChunk(lock, loop, *chunk);
                } catch (...) {
                    lock.unlock();
                    writeFailed(loop, sonqua::localizedDescription(std::current_exception()));
                    return;
                }
            } else if (std::holds_alternative<AudioEvent::Dropped>(event->value)) {
                if (recording) {
                    // Nothing is written yet; the reason waits for the hole that the next chunk
                    // uncovers. With several such events before that chunk, the last reason
                    // stands.
                    recording->channel(channel).gapReason = captureOverflow;
                }
            } else if (std::holds_alternative<AudioEvent::RouteChanged>(event->value)) {
                if (recording) {
                    recording->channel(channel).gapReason = routeChanged;
                }
            } else if (std::holds_alternative<AudioEvent::Interrupted>(event->value)) {
                captureWarning(channel, true, loop.meetingID);
            } else {
                captureWarning(channel, false, loop.meetingID);
            }
        }
        for (int wake = 0; wake < wakes; ++wake) {
            transcriber()->wake();
        }
    }
}

// Returns the frame where the chunk's first sample belongs, possibly negative, and sets the
// channel's anchor when a run begins. An anchor of -480 with a frameOffset of 960 gives 480; with
// an offset of 0 it gives -480, and writeChunk then drops the first 480 samples.
std::int64_t MeetingRecorder::chunkPosition(Recording& recording, const LoopSnapshot& loop,
                                            const AudioChunk& chunk) {
    ChannelCapture& capture = recording.channel(loop.channel);
    if (const auto& run = chunk.captureRun) {
        if (run->frameOffset < 0) {
            throw CaptureStreamError::invalidClock();
        }
        if (!capture.run || capture.run->id != run->id) {
            // A new capture run starts where its first frame lies on the timeline, which may be before
            // the recording's start.
            capture.run = Run{run->id, framesFromOrigin(run->continuousHostTime, loop.continuousOrigin)};
        }
        return addFrames(run->frameOffset, capture.run->anchor);
    }
    // Chunks without a run only place the start of the file; the rest follow on. Until something is
    // written, each is placed by its own time, since those before the start are dropped.
    const std::int64_t written = loop.writer->framesWritten();
    // These chunks pair hostTime with t0, while runs pair continuousHostTime with
    // continuousOrigin; mixing the pairs would measure between two clocks. Once frames are written
    // the result is the file's end, so the position of such a chunk opens no gap.
    if (!capture.run || written == 0) {
        capture.run = Run{0, framesFromOrigin(chunk.hostTime, loop.t0)};
    }
    return written != 0 ? written : capture.run->anchor;
}

// Call with mutex_ held and the recording current, since current is used here without a null
// check. The lock comes by reference because recordGap lets it go. Returns how many wakes are due.
int MeetingRecorder::writeChunk(std::unique_lock<std::mutex>& lock, const LoopSnapshot& loop,
                                const AudioChunk& chunk) {
    const Channel channel = loop.channel;
    WavWriter& writer = *loop.writer;
    {
        const ChannelCapture& capture = current(loop.meetingID)->channel(channel);
        // A chunk of an earlier run than the one being written comes too late to place.
        if (chunk.captureRun && capture.run && chunk.captureRun->id < capture.run->id) {
            return 0;
        }
    }
    const std::int64_t position = chunkPosition(*current(loop.meetingID), loop, chunk);
    int wakes = 0;

    // Fills the file with silence up to `through`, after the store has the gap.
    const auto fillGap = [&](std::int64_t through, const std::string& reason) {
        const std::int64_t from = writer.framesWritten();
        // The store goes first: if it throws, the file has not grown, so no silence sits in it
        // without a recorded gap.
        recordGap(lock, loop.meetingID, channel, from, through, reason);
        writer.appendSilence(through - from);
        if (Recording* recording = current(loop.meetingID)) {
            recording->channel(channel).confirmed = writer.framesWritten();
        }
        ++wakes;
    };

    if (writer.framesWritten() < position) {
        const auto& pending = current(loop.meetingID)->channel(channel).gapReason;
        fillGap(position, pending.value_or(callbacksAbsent));
    }
    // missingFrames counts from position: with position 1000 and 100 missing, a file at 1000 is
    // filled to 1100, and one at 1040 gets only 60 frames.
    if (chunk.missingFrames > 0) {
        const std::int64_t end = addFrames(position, chunk.missingFrames);
        if (writer.framesWritten() < end) {
            fillGap(end, captureOverflow);
        }
    } else if (chunk.missingFrames == 0 && chunk.droppedSourceFrames > 0) {
        const std::int64_t at = writer.framesWritten();
        // A gap of no length marks the loss without moving the file, so it adds no wake.
        recordGap(lock, loop.meetingID, channel, at, at, captureDiscontinuity);
    }

    Recording* recording = current(loop.meetingID);
    if (!recording) {
        return wakes;
    }
    // A chunk settles the pending reason even when it opened no gap or has no samples, so an old
    // event cannot explain a later hole.
    recording->channel(channel).gapReason.reset();
    if (chunk.samples.empty()) {
        return wakes;
    }
    // Samples are counted from position, so those the file already covers are skipped. With
    // position 900, 1000 frames written and 480 samples, covered is 100 and the last 380 are
    // appended; with 1380 written nothing is left.
    const std::int64_t covered = writer.framesWritten() - position;
    const auto sampleCount = static_cast<std::int64_t>(chunk.samples.size());
    if (covered >= sampleCount) {
        return wakes;
    }
    const auto appended = std::span<const float>(chunk.samples)
                              .subspan(static_cast<std::size_t>(std::max<std::int64_t>(covered, 0)));
    writer.append(appended);
    // Raised only after append returns, so a throw leaves the last good count; finishCapture
    // stores this number.
    recording->channel(channel).confirmed = writer.framesWritten();
    ++wakes;
    if (channel == Channel::you) {
        yield(LiveUpdate::level(decibels(appended)));
    }
    return wakes;
}

// Lets mutex_ go while the store works, so a Recording pointer taken before the call must not be
// used after it. from may equal through.
void MeetingRecorder::recordGap(std::unique_lock<std::mutex>& lock, const platform::UUID& meetingID,
                                Channel channel, std::int64_t from, std::int64_t through,
                                const std::string& reason) {
    if (from < 0) {
        throw Store::DurabilityError(Store::DurabilityError::invalidFrameRange);
    }
    platform::unlocked(lock, [&] { store_->captureGaps(meetingID, channel, from, through, reason); });
}

// The message on the recording takes precedence over other errors when finishCapture stores the
// end. A stop already under way waits for this loop before it reads failure, so it needs no second
// request.
void MeetingRecorder::writeFailed(const LoopSnapshot& loop, const std::string& message) {
    std::lock_guard lock(mutex_);
    Recording* recording = current(loop.meetingID);
    if (!recording) {
        return;
    }
    recording->failure = message;
    logger_.error("meeting {} recording failed: {}", platform::log::pub(loop.meetingID.uuidString()),
                  platform::log::pub(message));
    yield(LiveUpdate::transcriptionFailed(loop.meetingID, message));
    if (!recording->stopping) {
        requestStop();
    }
}

void MeetingRecorder::captureWarning(Channel channel, bool lost, const platform::UUID& meetingID) {
    Recording* recording = current(meetingID);
    if (!recording || recording->stopping) {
        return;
    }
    recording->channel(channel).warning = lost;
    // Both channels warned, or the microphone warned with no call audio stream, gives noAudio.
    // Only the microphone gives callAudioOnly, only the call audio gives micOnly, and no warning
    // clears the status.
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

// The store call runs between two lock scopes, without mutex_; the recording may be gone or
// stopping by then, so it is looked up again.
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
        capture.gapReason = channelStopped;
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

// stop runs on helpers_ because callers hold mutex_, which stop locks, and a caller may be the
// very loop that finishCapture waits for.
void MeetingRecorder::requestStop() {
    helpers_.run([this] {
        try {
            stop();
        } catch (...) {
            // The stop has stored and published what it could; nobody waits for this one.
        }
    });
}

} // namespace tamsel
