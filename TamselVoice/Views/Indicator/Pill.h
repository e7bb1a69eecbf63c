#pragma once

#include <functional>
#include <memory>

#include "Core/Dictation/DictationState.h"
#include "TamselVoice/State/Indicator/PillController.h"

namespace platform {
class MainQueue;
}

namespace tamsel::app {

class AppState;
class PillContent;

// The floating dictation and recording indicator, one per process: its controller over the X11 window
// and its content. The app shell makes it at start-up with the UI state, the settings' indicator choice
// (read tracked: true for the notch) and the six actions the content's buttons call; it is refreshed once
// when made and then follows the state by itself.
class Pill {
public:
    Pill(AppState& state, std::function<bool()> notchChosen, std::function<void()> stopMeeting,
         std::function<void()> recordOffer, std::function<void()> dismissOffer,
         std::function<void()> turnOnCallAudio, std::function<void(HandsFreeAction)> pressHandsFree,
         std::function<void()> undoCancel);
    // The same over another desktop and main queue (tests, harnesses).
    Pill(AppState& state, std::function<bool()> notchChosen, std::function<void()> stopMeeting,
         std::function<void()> recordOffer, std::function<void()> dismissOffer,
         std::function<void()> turnOnCallAudio, std::function<void(HandsFreeAction)> pressHandsFree,
         std::function<void()> undoCancel, std::unique_ptr<IndicatorDesktop> desktop,
         platform::MainQueue& queue, std::shared_ptr<platform::Clock> continuousClock);
    ~Pill();
    Pill(const Pill&) = delete;
    Pill& operator=(const Pill&) = delete;

    void refresh() { controller_->refresh(); }
    PillSnapshot indicatorSnapshot() { return controller_->indicatorSnapshot(); }
    PillController& controller() { return *controller_; }
    // The content of the current window.
    PillContent* content() const;

private:
    std::unique_ptr<IndicatorDesktop> desktop_;
    std::unique_ptr<PillController> controller_;
};

} // namespace tamsel::app
