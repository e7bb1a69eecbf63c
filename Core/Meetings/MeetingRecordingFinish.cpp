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

MeetingRecordingFinish::MeetingRecordingFinish(MeetingRecorderState& state) : state_(state) {}

void MeetingRecordingFinish::remember(std::exception_ptr failure) {
    if (!error_) {
        error_ = std::move(failure);
    }
}

void MeetingRecordingFinish::padFailedChannels(std::unique_lock<std::mutex>& lock,
                                               const platform::UUID& meetingID) {
    // A failed channel is made as long as the recording, so both files end on the same frame.
    if (!state_.recording->you.failed && !state_.recording->others.failed) {
        return;
    }
    std::int64_t endFrame = std::max(state_.recording->you.confirmed, state_.recording->others.confirmed);
    try {
        endFrame = std::max(endFrame, AudioChunk::framePosition(state_.environment.continuousTime(),
                                                                state_.recording->continuousOrigin));
    } catch (...) {
        // An unreadable clock leaves the end at the longer channel.
    }
    for (const Channel channel : std::array<Channel, 2>{Channel::you, Channel::others}) {
        MeetingRecording* recording = state_.current(meetingID);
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
                throw StoreDurabilityError(StoreDurabilityError::invalidFrameRange);
            }
            platform::unlocked(lock, [&] {
                state_.store->captureGaps(meetingID, channel, confirmed, endFrame,
                                          MeetingChannelCapture::stoppedGap);
            });
            writer->appendSilence(endFrame - confirmed);
            if (MeetingRecording* filled = state_.current(meetingID)) {
                filled->channel(channel).confirmed = writer->framesWritten();
            }
        } catch (...) {
            remember(std::current_exception());
        }
    }
}

void MeetingRecordingFinish::run() {
    std::shared_ptr<MeetingSystemAudioAttach> attach;
    {
        std::lock_guard lock(state_.mutex);
        attach = state_.attach;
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
        std::unique_lock lock(state_.mutex);
        if (!state_.recording) {
            lock.unlock();
            state_.endKeepAwake();
            return;
        }
        meetingID = state_.recording->meeting.id;
        sessionID = state_.recording->microphoneSessionID;
        systemCapture = state_.recording->systemCapture;
        youLoop = state_.recording->you.loop;
        othersLoop = state_.recording->others.loop;
    }
    // Ending the sources ends their streams, and with them the loops, once they have written what was
    // still on its way.
    if (sessionID) {
        state_.environment.microphone->stop(*sessionID);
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

    std::unique_lock lock(state_.mutex);
    if (!state_.current(meetingID)) {
        lock.unlock();
        state_.endKeepAwake();
        return;
    }
    padFailedChannels(lock, meetingID);

    MeetingRecording& recording = *state_.recording;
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
    std::optional<MeetingUnstoredClose> unstored;
    try {
        state_.store->setSavedFrames(meetingID, you, others, endedAt, errorText, captureError);
    } catch (const StoreDurabilityError&) {
        // The row refuses these counts (it is gone or no longer recording): there is nothing to keep.
        remember(std::current_exception());
    } catch (...) {
        remember(std::current_exception());
        unstored = MeetingUnstoredClose{meetingID, you, others, endedAt, errorText, captureError};
        state_.logger.error("meeting {} end not stored: {}", platform::log::pub(meetingID.uuidString()),
                            platform::log::pub(sonqua::localizedDescription(std::current_exception())));
    }

    lock.lock();
    if (unstored) {
        state_.keepUnstoredClose(std::move(*unstored));
    }
    // Cleared last under the lock, so the loop tasks and writers go when this lock is let go.
    std::optional<MeetingRecording> finished = std::move(state_.recording);
    state_.recording.reset();
    // An end the store did not take is told when it is stored: until then the meeting is still recording
    // in the store, only that its end is not stored is told, and Stop tries the end again.
    if (!unstored) {
        state_.yield(MeetingLiveUpdate::captureEnded(meetingID));
        state_.yield(MeetingLiveUpdate::state(meetingID, Meeting::State::processing));
    } else {
        state_.yield(MeetingLiveUpdate::endNotStored(meetingID));
    }
    lock.unlock();
    finished.reset();

    if (error_) {
        const std::string description = RecordingFailureText::of(error_);
        try {
            state_.store->setTranscriptionError(description, meetingID, std::nullopt);
        } catch (...) {
            // The failure is thrown below; the row keeps the error it had.
        }
        {
            std::lock_guard relock(state_.mutex);
            state_.yield(MeetingLiveUpdate::transcriptionFailed(meetingID, description));
        }
        state_.endKeepAwake();
        std::rethrow_exception(error_);
    }
    state_.transcriber()->wake();
    state_.endKeepAwake();
}

} // namespace tamsel
