#include "Core/Meetings/MeetingRecordingFinish.h"

#include "Audio/Capture/AudioChunk.h"
#include "Core/Meetings/RecordingFailureText.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/Unlocked.h"
#include "Platform/Foundation/Date.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace tamsel {

MeetingRecordingFinish::MeetingRecordingFinish(MeetingRecorder& recorder) : recorder_(recorder) {}

void MeetingRecordingFinish::remember(std::exception_ptr failure) {
    if (!error_) {
        error_ = std::move(failure);
    }
}

void MeetingRecordingFinish::padFailedChannels(std::unique_lock<std::mutex>& lock,
                                               const platform::UUID& meetingID) {
    // A failed channel is made as long as the recording, so both files end on the same frame.
    if (!recorder_.recording_->you.failed && !recorder_.recording_->others.failed) {
        return;
    }
    std::int64_t endFrame =
        std::max(recorder_.recording_->you.confirmed, recorder_.recording_->others.confirmed);
    try {
        endFrame = std::max(endFrame, AudioChunk::framePosition(recorder_.environment_.continuousTime(),
                                                                recorder_.recording_->continuousOrigin));
    } catch (...) {
        // An unreadable clock leaves the end at the longer channel.
    }
    for (const Channel channel : std::array<Channel, 2>{Channel::you, Channel::others}) {
        Recording* recording = recorder_.current(meetingID);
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
            platform::unlocked(lock, [&] {
                recorder_.store_->captureGaps(meetingID, channel, confirmed, endFrame,
                                              MeetingRecorder::channelStoppedGap);
            });
            writer->appendSilence(endFrame - confirmed);
            if (Recording* filled = recorder_.current(meetingID)) {
                filled->channel(channel).confirmed = writer->framesWritten();
            }
        } catch (...) {
            remember(std::current_exception());
        }
    }
}

void MeetingRecordingFinish::run() {
    std::shared_ptr<Attach> attach;
    {
        std::lock_guard lock(recorder_.mutex_);
        attach = recorder_.attach_;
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
        std::unique_lock lock(recorder_.mutex_);
        if (!recorder_.recording_) {
            lock.unlock();
            recorder_.endKeepAwake();
            return;
        }
        meetingID = recorder_.recording_->meeting.id;
        sessionID = recorder_.recording_->microphoneSessionID;
        systemCapture = recorder_.recording_->systemCapture;
        youLoop = recorder_.recording_->you.loop;
        othersLoop = recorder_.recording_->others.loop;
    }
    // Ending the sources ends their streams, and with them the loops, once they have written what was
    // still on its way.
    if (sessionID) {
        recorder_.environment_.microphone->stop(*sessionID);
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

    std::unique_lock lock(recorder_.mutex_);
    if (!recorder_.current(meetingID)) {
        lock.unlock();
        recorder_.endKeepAwake();
        return;
    }
    padFailedChannels(lock, meetingID);

    Recording& recording = *recorder_.recording_;
    try {
        recording.you.writer->finish();
    } catch (...) {
        error_ = std::current_exception();
    }
    try {
        recording.others.writer->finish();
    } catch (...) {
        remember(std::current_exception());
    }

    const std::int64_t you = recording.you.confirmed;
    const std::int64_t others = recording.others.confirmed;
    std::optional<std::string> errorText = recording.failure;
    if (!errorText && error_) {
        errorText = RecordingFailureText::of(error_);
    }
    const std::optional<std::string> captureError = recording.meeting.captureError;
    lock.unlock();
    const platform::Date endedAt = platform::Date::now();
    std::optional<UnstoredClose> unstored;
    try {
        recorder_.store_->setSavedFrames(meetingID, you, others, endedAt, errorText, captureError);
    } catch (const Store::DurabilityError&) {
        // The row refuses these counts (it is gone or no longer recording): there is nothing to keep.
        remember(std::current_exception());
    } catch (...) {
        remember(std::current_exception());
        unstored = UnstoredClose{meetingID, you, others, endedAt, errorText, captureError};
        recorder_.logger_.error("meeting {} end not stored: {}", platform::log::pub(meetingID.uuidString()),
                                platform::log::pub(sonqua::localizedDescription(std::current_exception())));
    }

    lock.lock();
    if (unstored) {
        recorder_.keepUnstoredClose(std::move(*unstored));
    }
    // Cleared last under the lock, so the loop tasks and writers go when this lock is let go.
    std::optional<Recording> finished = std::move(recorder_.recording_);
    recorder_.recording_.reset();
    // An end the store did not take is told when it is stored: until then the meeting is still recording
    // in the store, and its page and indicator keep offering Stop, which tries the end again.
    if (!unstored) {
        recorder_.yield(LiveUpdate::captureEnded(meetingID));
        recorder_.yield(LiveUpdate::state(meetingID, Meeting::State::processing));
    }
    lock.unlock();
    finished.reset();

    if (error_) {
        const std::string description = RecordingFailureText::of(error_);
        try {
            recorder_.store_->setTranscriptionError(description, meetingID, std::nullopt);
        } catch (...) {
            // The failure is thrown below; the row keeps the error it had.
        }
        {
            std::lock_guard relock(recorder_.mutex_);
            recorder_.yield(LiveUpdate::transcriptionFailed(meetingID, description));
        }
        recorder_.endKeepAwake();
        std::rethrow_exception(error_);
    }
    recorder_.transcriber()->wake();
    recorder_.endKeepAwake();
}

} // namespace tamsel
