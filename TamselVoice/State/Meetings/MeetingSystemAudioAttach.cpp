// Attaching system audio after the user comes back from the settings.
#include "TamselVoice/State/Meetings/MeetingSystemAudioAttach.h"

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {

MeetingSystemAudioAttach::MeetingSystemAudioAttach(
    AppState& state, std::shared_ptr<RecorderService> recorder,
    std::shared_ptr<platform::ApplicationActivation> activation, std::function<bool()> systemAudioPermitted,
    platform::MainQueue& queue, platform::Executor& executor)
    : state_(state), recorder_(std::move(recorder)), activation_(std::move(activation)),
      systemAudioPermitted_(std::move(systemAudioPermitted)), queue_(queue), executor_(executor) {}

void MeetingSystemAudioAttach::arm() {
    // Arming twice leaves one observation, not two.
    disarm();
    if (!activation_) {
        return;
    }
    observation_ = activation_->observe([this, alive = std::weak_ptr<int>(lifetime_)] {
        if (!alive.expired()) {
            startTask(queue_, alive, [this] { leftSystemSettings(); });
        }
    });
}

void MeetingSystemAudioAttach::disarm() {
    observation_.reset();
}

void MeetingSystemAudioAttach::leftSystemSettings(Completion completion) {
    // One return from the settings is handled once.
    disarm();
    const auto& active = state_.activeMeeting.get();
    // Only an attachable recording is tried; one marked untilNextCall is left alone, as is the
    // case with no active meeting.
    if (state_.meetingMicOnly.get() != AppState::MicOnly::attachable || !active) {
        finishCompletion(completion);
        return;
    }
    // Copied, because the active meeting can change while the recorder is attaching.
    const platform::UUID meetingID = active->id;
    await([recorder = recorder_] { return recorder->attachSystemAudio(); },
          [this, meetingID, completion = std::move(completion)](Awaited<bool>& result) {
              bool attached = false;
              try {
                  attached = result.get();
              } catch (...) {
                  // Not attached: the recording stays mic-only.
              }
              const auto& now = state_.activeMeeting.get();
              // The result belongs to the meeting the attach began with. If that one ended,
              // stopped recording or gave way to another, setting the mic-only state now would
              // describe the wrong recording.
              if (!now || now->id != meetingID || now->state != Meeting::State::recording) {
                  finishCompletion(completion);
                  return;
              }
              if (attached) {
                  state_.meetingMicOnly.set(std::nullopt);
              } else if (systemAudioPermitted_()) {
                  // Permission is there and the attach still failed, so another return from the
                  // settings would not help, and this value keeps later calls from trying. Without
                  // permission the state stays attachable, but the watch is already disarmed and
                  // needs arm again.
                  state_.meetingMicOnly.set(AppState::MicOnly::untilNextCall);
              }
              finishCompletion(completion);
          });
}

} // namespace tamsel::app
