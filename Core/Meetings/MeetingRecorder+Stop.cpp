/*
 * Ends a recording, closes its files, stores its frame counts and hands the meeting to the
 * transcriber. stop lets one caller do the teardown and publishes it as teardown_, on which later
 * callers wait. finishCapture ends the sources, waits for the loops to write what is left, pads
 * failed channels with silence and closes the writers. When the store fails to take the counts
 * they can be kept in unstoredClose_, and a later stop tries again through storeUnstoredClose.
 * mutex_ is let go while the loops are waited for, as they need it to finish.
 */
#include "Core/Meetings/MeetingRecorder.h"

#include "Audio/Capture/AudioChunk.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/Unlocked.h"
#include "Platform/Foundation/Date.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace tamsel {
namespace {

constexpr const char* stoppedChannelReason = "channel stopped";

} // namespace

void MeetingRecorder::stop() {
    std::unique_lock lock(mutex_);
    if (starting_) {
        cancelStart_ = true;
        // Waiting on a count instead of starting_ means a new start cannot hide the end of this
        // one: seen at 3, the wait is over at 4 even if starting_ is set again.
        const std::uint64_t ended = startsEnded_;
        startEnded_.wait(lock, [&] { return startsEnded_ != ended; });
    }
    // The local copy keeps the one-shot alive after the other caller has reset teardown_.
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
        const bool unstored = unstoredClose_.has_value();
        lock.unlock();
        if (unstored) {
            storeUnstoredClose();
            return;
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return;
    }
    if (!recording_) {
        // A recording that ended while its end could not be stored is closed now.
        if (unstoredClose_) {
            lock.unlock();
            storeUnstoredClose();
        }
        return;
    }
    // Set together with teardown_ under one lock, before a source is ended: the loops then take
    // the end of their streams as expected, and a new start is refused.
    recording_->stopping = true;
    if (attach_) {
        attach_->cancel.request_stop();
    }
    const auto finishing = std::make_shared<platform::OneShot<bool>>();
    teardown_ = finishing;
    lock.unlock();

    std::exception_ptr failure;
    try {
        finishCapture();
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    // Cleared before the waiters are told, so one that starts a new recording right after is not
    // refused because of this teardown.
    teardown_.reset();
    lock.unlock();
    if (failure) {
        finishing->fail(failure);
        std::rethrow_exception(failure);
    }
    finishing->deliver(true);
}

void MeetingRecorder::finishCapture() {
    std::shared_ptr<Attach> attach;
    {
        std::lock_guard lock(mutex_);
        attach = attach_;
    }
    if (attach) {
        attach->result.wait();
    }

    platform::UUID meetingID;
    std::optional<platform::UUID> sessionID;
    SystemAudio systemCapture;
    TaskHandle youLoop;
    TaskHandle othersLoop;
    {
        std::unique_lock lock(mutex_);
        if (!recording_) {
            lock.unlock();
            endKeepAwake();
            return;
        }
        meetingID = recording_->meeting.id;
        sessionID = recording_->microphoneSessionID;
        systemCapture = recording_->systemCapture;
        youLoop = recording_->you.loop;
        othersLoop = recording_->others.loop;
    }
    // Ending the sources ends their streams, and with them the loops, once they have written what was
    // still on its way.
    if (sessionID) {
        environment_.microphone->stop(*sessionID);
    }
    if (systemCapture) {
        systemCapture->stop();
    }
    if (youLoop) {
        youLoop->wait();
    }
    if (othersLoop) {
        othersLoop->wait();
    }

    // Both loops have ended, so from here on they bring no chunk to the writers and leave
    // confirmed alone.
    std::unique_lock lock(mutex_);
    if (!current(meetingID)) {
        lock.unlock();
        endKeepAwake();
        return;
    }
    std::exception_ptr error;
    const auto remember = [&](std::exception_ptr failure) {
        if (!error) {
            error = std::move(failure);
        }
    };

    // A failed channel is made as long as the recording, so both files end on the same frame.
    if (recording_->you.failed || recording_->others.failed) {
        // The end is the furthest of both counts and the clock. With the microphone failed at
        // 48000, call audio at 96000 and the clock at 96500, the microphone file gets 48500 frames
        // of silence.
        std::int64_t endFrame = std::max(recording_->you.confirmed, recording_->others.confirmed);
        try {
            endFrame = std::max(endFrame, AudioChunk::framePosition(environment_.continuousTime(),
                                                                    recording_->continuousOrigin));
        } catch (...) {
            // An unreadable clock leaves the end at the longer channel.
        }
        for (const Channel channel : std::array<Channel, 2>{Channel::you, Channel::others}) {
            // Looked up on each pass, because the store call below lets the lock go.
            Recording* recording = current(meetingID);
            if (!recording || !recording->channel(channel).failed) {
                continue;
            }
            const std::int64_t confirmed = recording->channel(channel).confirmed;
            if (confirmed >= endFrame) {
                continue;
            }
            const auto writer = recording->channel(channel).writer;
            try {
                if (confirmed < 0) {
                    throw Store::DurabilityError(Store::DurabilityError::invalidFrameRange);
                }
                // As in writeChunk, the gap is stored before the silence is written. A failure
                // here is remembered, and the other channel still gets its turn.
                platform::unlocked(lock, [&] {
                    store_->captureGaps(meetingID, channel, confirmed, endFrame, stoppedChannelReason);
                });
                writer->appendSilence(endFrame - confirmed);
                if (Recording* filled = current(meetingID)) {
                    filled->channel(channel).confirmed = writer->framesWritten();
                }
            } catch (...) {
                remember(std::current_exception());
            }
        }
    }

    Recording& recording = *recording_;
    try {
        recording.you.writer->finish();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        recording.others.writer->finish();
    } catch (...) {
        remember(std::current_exception());
    }

    const std::int64_t you = recording.you.confirmed;
    const std::int64_t others = recording.others.confirmed;
    // A message left by writeFailed wins, as it names the write that ended the recording; error is
    // used only without one.
    std::optional<std::string> errorText = recording.failure;
    if (!errorText && error) {
        errorText = sonqua::localizedDescription(error);
    }
    const std::optional<std::string> captureError = recording.meeting.captureError;
    lock.unlock();
    const platform::Date endedAt = platform::Date::now();
    std::optional<UnstoredClose> unstored;
    try {
        store_->setSavedFrames(meetingID, you, others, endedAt, errorText, captureError);
    } catch (const Store::DurabilityError&) {
        // The row refuses these counts (it is gone or no longer recording): there is nothing to keep.
        remember(std::current_exception());
    } catch (...) {
        remember(std::current_exception());
        // Keeps the counts together with endedAt, so a later try stores when the recording ended,
        // not when the store worked again.
        unstored = UnstoredClose{meetingID, you, others, endedAt, errorText, captureError};
        logger_.error("meeting {} end not stored: {}", platform::log::pub(meetingID.uuidString()),
                      platform::log::pub(sonqua::localizedDescription(std::current_exception())));
    }

    lock.lock();
    if (unstored) {
        unstoredClose_ = std::move(unstored);
    }
    // Cleared last under the lock, so the loop tasks and writers go when this lock is let go.
    std::optional<Recording> finished = std::move(recording_);
    // A moved-from optional still holds a value, so without this reset recording_ would count as a
    // running recording.
    recording_.reset();
    yield(LiveUpdate::captureEnded(meetingID));
    yield(LiveUpdate::state(meetingID, Meeting::State::processing));
    lock.unlock();
    finished.reset();

    // With an error the meeting is marked and the transcriber is not woken; the caller gets the
    // error once the sleep hold is gone.
    if (error) {
        const std::string description = sonqua::localizedDescription(error);
        try {
            store_->setTranscriptionError(description, meetingID, std::nullopt);
        } catch (...) {
            // The failure is thrown below; the row keeps the error it had.
        }
        {
            std::lock_guard relock(mutex_);
            yield(LiveUpdate::transcriptionFailed(meetingID, description));
        }
        endKeepAwake();
        std::rethrow_exception(error);
    }
    transcriber()->wake();
    endKeepAwake();
}

void MeetingRecorder::storeUnstoredClose() {
    std::optional<UnstoredClose> close;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock, so of two stops only one stores it and the other finds
        // nothing.
        close = std::exchange(unstoredClose_, std::nullopt);
    }
    if (!close) {
        return;
    }
    try {
        store_->setSavedFrames(close->meetingID, close->you, close->others, close->endedAt, close->error,
                               close->captureError);
    } catch (const Store::DurabilityError&) {
        // The row refuses these counts, so the close is not put back; after other failures it is
        // kept for the next stop.
        throw;
    } catch (...) {
        std::lock_guard lock(mutex_);
        // A newer close kept in the meantime is not overwritten.
        if (!unstoredClose_) {
            unstoredClose_ = std::move(close);
        }
        throw;
    }
    logger_.notice("meeting {} end stored", platform::log::pub(close->meetingID.uuidString()));
    {
        std::lock_guard lock(mutex_);
        yield(LiveUpdate::state(close->meetingID, Meeting::State::processing));
    }
    transcriber()->wake();
}

// May be called more than once: the move leaves keepAwake_ empty, and resetting an empty pointer
// does nothing.
void MeetingRecorder::endKeepAwake() {
    std::unique_ptr<platform::SleepInhibitor::Inhibition> inhibition;
    {
        std::lock_guard lock(mutex_);
        inhibition = std::move(keepAwake_);
    }
    // Ended outside the lock: letting go may talk to the system.
    inhibition.reset();
}

} // namespace tamsel
