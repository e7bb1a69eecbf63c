#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/ApplicationActivation.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Meetings/MeetingServices.h"

namespace tamsel::app {

class AppState;

// Gives a mic-only recording its system audio once the user comes back from the desktop's settings,
// where they may have granted it: the app becoming active again is the sign. Without an activation
// source the watch never fires.
//
// Lives on the main queue; the recorder's attach is an await off it.
class MeetingSystemAudioAttach {
public:
    MeetingSystemAudioAttach(AppState& state, std::shared_ptr<RecorderService> recorder,
                             std::shared_ptr<platform::ApplicationActivation> activation,
                             std::function<bool()> systemAudioPermitted, platform::MainQueue& queue,
                             platform::Executor& executor);
    MeetingSystemAudioAttach(const MeetingSystemAudioAttach&) = delete;
    MeetingSystemAudioAttach& operator=(const MeetingSystemAudioAttach&) = delete;

    // Watches for the user coming back from the settings; disarm stops watching.
    void arm();
    void disarm();
    // The user came back: attaches system audio to the recording while it is still mic-only.
    void leftSystemSettings(Completion completion = {});

private:
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    AppState& state_;
    std::shared_ptr<RecorderService> recorder_;
    std::shared_ptr<platform::ApplicationActivation> activation_;
    std::function<bool()> systemAudioPermitted_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    std::unique_ptr<platform::ApplicationActivation::Observation> observation_;
    // Expires with the attach, so continuations and returns that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
