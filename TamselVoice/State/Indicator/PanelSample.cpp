/*
 * Collects one record of the panel's condition from the panel itself, the screens and the window
 * list. The sample first merges the screens by role, then converts the panel's frame to the window
 * list's coordinates and hands it to the order lookup, which counts the overlapping windows listed
 * ahead of the panel.
 */
#include "TamselVoice/State/Indicator/PanelSample.h"

#include <utility>

namespace tamsel::app {

WindowOrder WindowOrder::read(const std::optional<std::vector<platform::WindowInfo>>& windows,
                              std::int64_t windowNumber, const platform::Rect& frame) {
    if (!windows) {
        return Unavailable{};
    }
    // An empty list ends this search at once with both values 0, which reads as the panel missing.
    std::size_t panelIndex = 0;
    while (panelIndex < windows->size() && (*windows)[panelIndex].number != windowNumber) {
        ++panelIndex;
    }
    if (panelIndex == windows->size()) {
        return PanelMissing{};
    }
    Present present;
    for (std::size_t index = 0; index < panelIndex; ++index) {
        const platform::WindowInfo& window = (*windows)[index];
        if (!window.bounds || !window.bounds->intersects(frame)) {
            continue;
        }
        // Counted even without a layer or alpha: with A overlapping but lacking an alpha, then B
        // overlapping and complete, then the panel, the count is 2 and the first window is B.
        ++present.frontCount;
        // One that overlaps without a layer or alpha leaves the place open for a window further back.
        if (!present.first && window.layer && window.alpha) {
            present.first = FrontWindow{*window.layer, *window.alpha, *window.bounds};
        }
    }
    return present;
}

PanelSample PanelSample::read(const IndicatorPanel& panel, std::optional<std::uint32_t> latched,
                              platform::Screens& screens, platform::WindowList& windows) {
    PanelSample sample;
    const std::vector<platform::ScreenInfo> list = screens.screens();
    std::optional<platform::ScreenInfo> latchedScreen;
    for (const platform::ScreenInfo& screen : list) {
        if (screen.displayNumber == latched) {
            latchedScreen = screen;
            break;
        }
    }
    // The order of this array fixes the order of the letters: a panel on a main screen that is
    // also latched gives one entry with roles "pml".
    const std::pair<char, std::optional<platform::ScreenInfo>> roles[] = {
        {'p', panel.screen()}, {'m', screens.mainScreen()}, {'l', latchedScreen}};
    for (const auto& [letter, screen] : roles) {
        if (!screen) {
            continue;
        }
        bool listed = false;
        for (ScreenSample& existing : sample.screens) {
            // Both number and frame must agree, so screens that have no number stay separate when
            // their frames differ.
            if (existing.id == screen->displayNumber && existing.frame == screen->frame) {
                existing.roles += letter;
                listed = true;
                break;
            }
        }
        if (!listed) {
            sample.screens.push_back({screen->displayNumber, screen->frame, std::string(1, letter)});
        }
    }

    sample.frame = panel.frame();
    // The first listed screen serves as the primary one for the flip. With its top at 900, a panel
    // whose top is at 48 gets y 852 in the window list's system.
    const platform::Rect primary = list.empty() ? platform::Rect{} : list.front().frame;
    const platform::Rect windowServerFrame{sample.frame.minX(), primary.maxY() - sample.frame.maxY(),
                                           sample.frame.width, sample.frame.height};
    sample.windowNumber = panel.windowNumber();
    sample.order = WindowOrder::read(windows.onScreenWindows(), sample.windowNumber, windowServerFrame);

    sample.isVisible = panel.isVisible();
    sample.alpha = panel.alpha();
    sample.level = panel.level();
    sample.occlusionVisible = panel.occlusionVisible();
    sample.onActiveSpace = panel.onActiveSpace();
    sample.backingScale = panel.backingScale();
    sample.screenCount = static_cast<std::int64_t>(list.size());

    if (const auto application = panel.application()) {
        sample.appHidden = application->hidden;
        sample.appActive = application->active;
        sample.activationPolicy = application->activationPolicy;
    }
    if (const auto content = panel.contentView()) {
        sample.contentFrame = content->frame;
        sample.contentHidden = content->hidden;
        sample.contentAlpha = content->alpha;
        sample.layer = content->layer;
        // A presentation copy is kept just alongside a layer, so the sample never holds one alone.
        if (content->layer) {
            sample.presentation = content->presentation;
        }
    }
    return sample;
}

} // namespace tamsel::app
