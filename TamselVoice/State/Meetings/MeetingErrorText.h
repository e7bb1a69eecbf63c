#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Model/MeetingCaptureStatus.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "TamselVoice/State/Meetings/MainQueueTimer.h"

namespace tamsel::app {

class AppState;

// The meeting error line of the UI state: a failure shown for a few seconds, or a capture status that
// stays until it is replaced. Lives on the main queue; the timed clearing sleeps on the clock.
class MeetingErrorText {
public:
    // How long a failure stays shown.
    static constexpr int failureSeconds = 5;

    MeetingErrorText(AppState& state, std::shared_ptr<platform::Clock> clock, platform::MainQueue& queue);
    MeetingErrorText(const MeetingErrorText&) = delete;
    MeetingErrorText& operator=(const MeetingErrorText&) = delete;

    // Shows `message` and clears it after `seconds` unless it was replaced.
    void show(const std::string& message, int seconds);
    // Shows the capture status, or no text without one, until replaced: a pending timed clearing must not
    // remove it.
    void hold(const std::optional<MeetingCaptureStatus>& status);
    // Clears the text and any timed clearing.
    void dismiss();
    // Clears a capture-status text ("Mic only", "Call audio only", "No audio"), no other.
    void clearCaptureStatus();
    // Clears the "Mic only" text, no other.
    void clearMicOnly();

private:
    AppState& state_;
    std::shared_ptr<platform::Clock> clock_;
    platform::MainQueue& queue_;
    std::unique_ptr<MainQueueTimer> clearing_;
    // Expires with the text, so a clearing that comes back later finds it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
