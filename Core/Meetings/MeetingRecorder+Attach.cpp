/*
 * Adds system audio to a recording already under way. attachSystemAudio() lets one attempt run at
 * a time and shares its result with callers that arrive meanwhile; attachSystemCapture() starts
 * the capture without the lock, then checks the recording again under it and either hands the
 * capture over, with a writer loop and a watcher, or stops it.
 */
#include "Core/Meetings/MeetingRecorder.h"

#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <utility>

namespace tamsel {

bool MeetingRecorder::attachSystemAudio() {
    std::unique_lock lock(mutex_);
    if (const auto running = attach_) {
        // The lock goes before the wait, because the running attempt needs it to finish.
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
    // Cleared before the result is delivered, so a caller arriving from now on is not handed this
    // attempt's result; callers already waiting hold the Attach themselves.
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
        // Empty when making the capture threw, set when start() did.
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
            // Empty events mark the capture as unwanted; it is stopped below, after the lock is
            // released.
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
    // Finished watchers are dropped first, so the list does not keep one for each past attach.
    std::erase_if(watchers_, [](const TaskHandle& watcher) { return watcher->isFinished(); });
    watchers_.push_back(platform::Task::start([this, capture, meetingID](std::stop_token stop) {
        while (const auto lost = capture->callAudioLost().next(stop)) {
            systemHealth(*lost, meetingID);
        }
    }));
}

} // namespace tamsel
