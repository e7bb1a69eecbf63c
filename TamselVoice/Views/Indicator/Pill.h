#pragma once

#include <functional>
#include <memory>

#include "Platform/Concurrency/Clock.h"
#include "TamselVoice/State/Indicator/PillController.h"
#include "TamselVoice/Views/Indicator/PillActions.h"

namespace platform {
class MainQueue;
}

namespace tamsel::app {

class AppState;
class PillContent;
class SettingsWindow;

// The floating dictation and recording indicator, one per process: its controller over the X11 window
// and its content. The app shell makes it at start-up with the UI state, the settings' indicator choice
// (read tracked: true for the notch) and the actions the content's buttons call; it is refreshed once
// when made and then follows the state by itself, on the shared main queue. Main thread only.
class Pill {
public:
    // Over the settings model: its indicator choice, read tracked.
    Pill(AppState& state, SettingsWindow& settings, PillActions actions,
         std::shared_ptr<platform::Clock> clock = platform::ContinuousClock::shared());
    Pill(AppState& state, std::function<bool()> notchChosen, PillActions actions,
         std::shared_ptr<platform::Clock> clock = platform::ContinuousClock::shared());
    // The same over another desktop and main queue (tests, harnesses).
    Pill(AppState& state, std::function<bool()> notchChosen, PillActions actions,
         std::unique_ptr<IndicatorDesktop> desktop, platform::MainQueue& queue,
         std::shared_ptr<platform::Clock> clock);
    ~Pill();
    Pill(const Pill&) = delete;
    Pill& operator=(const Pill&) = delete;

    void refresh() { controller_->refresh(); }
    // Where the indicator stands now, for the problem report.
    PillSnapshot indicatorSnapshot() { return controller_->indicatorSnapshot(); }
    PillController& controller() { return *controller_; }
    const PillActions& actions() const { return actions_; }
    // The content of the current window; none over a desktop of another kind.
    PillContent* content() const;

private:
    PillActions actions_;
    std::unique_ptr<IndicatorDesktop> desktop_;
    std::unique_ptr<PillController> controller_;
};

} // namespace tamsel::app
