#pragma once

#include <functional>

#include "Core/Dictation/DictationState.h"
#include "Platform/Concurrency/Clock.h"
#include "TamselVoice/State/Indicator/PillLifecycle.h"

namespace tamsel::app {

class AppState;
class SettingsWindow;

// What the indicator's buttons do, bound by the app shell.
struct PillActions {
    std::function<void()> stopMeeting;
    std::function<void()> recordOffer;
    std::function<void()> dismissOffer;
    std::function<void()> turnOnCallAudio;
    std::function<void(HandsFreeAction)> pressHandsFree;
    std::function<void()> undoCancel;
    std::function<void()> reopenNotepad;
};

// The floating dictation and recording indicator. This one has no panel yet: it shows nothing and its
// snapshot says so. Main thread only.
class Pill {
public:
    Pill(AppState& state, SettingsWindow& settings, PillActions actions,
         std::shared_ptr<platform::Clock> clock = platform::ContinuousClock::shared());
    Pill(const Pill&) = delete;
    Pill& operator=(const Pill&) = delete;

    // Where the indicator stands now, for the problem report.
    PillSnapshot indicatorSnapshot() const;
    void refresh();

    const PillActions& actions() const { return actions_; }

private:
    AppState& state_;
    SettingsWindow& settings_;
    PillActions actions_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace tamsel::app
