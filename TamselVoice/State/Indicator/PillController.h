#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Dictation/IndicatorMarks.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/WindowServer/Screens.h"
#include "TamselVoice/State/Indicator/IndicatorWindow.h"
#include "TamselVoice/State/Indicator/NotchGeometry.h"
#include "TamselVoice/State/Indicator/PillLifecycle.h"
#include "TamselVoice/State/Indicator/PillRow.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Tracked.h"

namespace platform {
class MainQueue;
}

namespace tamsel::app {

class AppState;

// The floating indicator's controller, one per process: after every change of what it shows it decides
// whether the indicator is up, which row it draws, on which display and where (the pill 12 above the
// bottom, or grown out of the camera notch); it sizes, places and fades the window, gates the pointer,
// keeps its lifecycle record and logs one line per appearance. Main thread only. Work that observation,
// fade completions and fit requests trigger runs as separate main-queue jobs, which do nothing once the
// controller is gone; the show generation makes a late fade completion harmless.
class PillController {
public:
    // Builds the window and subscribes to the screen and workspace notifications. `notchChosen` reads
    // (tracked) whether the settings ask for the notch placement.
    PillController(AppState& state, std::function<bool()> notchChosen, IndicatorDesktop& desktop,
                   platform::MainQueue& queue, std::shared_ptr<platform::Clock> continuousClock);
    ~PillController();
    PillController(const PillController&) = delete;
    PillController& operator=(const PillController&) = delete;

    // Once the caller has given the window its content: starts observing and refreshes once.
    void start();

    // Brings the indicator in line with the state.
    void refresh();
    // Sizes and places the window for the current placement, on `screen` or else the latched display.
    void fit(const std::optional<platform::ScreenInfo>& screen);
    // The content's size changed: fits again, as a separate job, while shown.
    void requestFit();
    // Arms the observation once; its first change re-arms and refreshes, as a separate job.
    void observe();
    // The indicator's state for the problem report; changes nothing.
    PillSnapshot indicatorSnapshot();

    void updatePointerGating();
    void gatePointer();
    // Replaces a window found off the active workspace, once per appearance; true when it did.
    bool rebuildPanelIfOffActiveSpace();

    // Observable: the content reads them through `registrar`.
    ObservationRegistrar registrar;
    Tracked<bool> isShown{registrar, false};
    Tracked<std::int64_t> generation{registrar, 0};
    Tracked<bool> wasListening{registrar, false};
    Tracked<std::optional<std::uint32_t>> displayID{registrar, std::nullopt};
    AlwaysTracked<std::vector<IndicatorDesktop::Token>> observers{registrar, {}};
    AlwaysTracked<std::optional<IndicatorDesktop::Token>> localPointer{registrar, std::nullopt};
    AlwaysTracked<std::optional<IndicatorDesktop::Token>> globalPointer{registrar, std::nullopt};
    Tracked<std::optional<PillRow>> drawnRow{registrar, std::nullopt};
    Tracked<IndicatorPlacement> placement{registrar, IndicatorPlacement::bottom()};
    Tracked<std::optional<std::string>> fallbackReason{registrar, std::nullopt};

    const IndicatorMarks& marks() const { return marks_; }
    const PillLifecycle& life() const { return life_; }
    // The window; replaced as a whole by a rebuild.
    IndicatorWindow* window() const { return panel_.get(); }
    AppState& state() const { return state_; }

    // One above the dock at the bottom; the status level at the notch.
    static constexpr std::int64_t bottomLevel = 21;
    static constexpr std::int64_t notchLevel = 25;
    static constexpr double fadeSeconds = 0.2;

private:
    // The display the indicator goes on, and the word the log names the choice by.
    struct ScreenChoice {
        std::optional<platform::ScreenInfo> screen;
        std::string_view source;
    };

    // The latched display while the indicator stays up and no dictation starts listening; else the
    // working screen, which is latched from then on; else the latched display.
    ScreenChoice chooseScreen(bool listeningStart);
    // The notch when the settings ask for it and both the row and `screen` allow it, else the bottom;
    // fallbackReason says why the notch was not taken.
    IndicatorPlacement choosePlacement(const PillRow& row, const std::optional<platform::ScreenInfo>& screen);
    // The one line each appearance logs.
    void logShown(const PillRow& row, std::string_view source) const;
    void hide();
    void stampDictation();
    std::optional<platform::ScreenInfo> latchedScreen();
    bool handsFreeListeningDrawn() const;
    // Schedules `job` on the main queue, dropped when the controller is gone by then.
    void later(std::function<void(PillController&)> job);

    AppState& state_;
    std::function<bool()> notchChosen_;
    IndicatorDesktop& desktop_;
    platform::MainQueue& queue_;
    std::shared_ptr<platform::Clock> clock_;
    std::unique_ptr<IndicatorWindow> panel_;
    IndicatorMarks marks_;
    std::optional<IndicatorMarks::Mark> observedDictation_;
    PillLifecycle life_;
    bool rebuiltThisAppearance_ = false;
    // Jobs and handlers hold this weakly: they act only while the controller exists.
    std::shared_ptr<PillController*> self_;
};

// The window frame as the log prints it: "{{x, y}, {width, height}}".
std::string indicatorFrameText(const platform::Rect& frame);

} // namespace tamsel::app
