/*
 * Answers as an indicator panel from plain fields, so a test sets a field and the next
 * PanelSample::read sees it. The defaults describe a visible panel with no screen and no content
 * view.
 */
#pragma once

#include <optional>

#include "TamselVoice/State/Indicator/PanelSample.h"

namespace tamsel::app::testing {

// A panel whose every answer the test sets.
struct FakeIndicatorPanel final : IndicatorPanel {
    // A window list must hold an entry with this number for the panel to be found in it.
    std::int64_t number = 7;
    bool visible = true;
    double alphaValue = 1;
    std::int64_t levelValue = 101;
    platform::Rect frameValue{596, 12, 320, 36};
    bool exposed = true;
    bool activeSpace = true;
    double scale = 2;
    std::optional<platform::ScreenInfo> screenValue;
    std::optional<ContentView> content;
    // Setting this to nullopt stands for having no application to ask.
    std::optional<Application> app = Application{false, false, 1};

    std::int64_t windowNumber() const override { return number; }
    bool isVisible() const override { return visible; }
    double alpha() const override { return alphaValue; }
    std::int64_t level() const override { return levelValue; }
    platform::Rect frame() const override { return frameValue; }
    bool occlusionVisible() const override { return exposed; }
    bool onActiveSpace() const override { return activeSpace; }
    double backingScale() const override { return scale; }
    std::optional<platform::ScreenInfo> screen() const override { return screenValue; }
    std::optional<ContentView> contentView() const override { return content; }
    std::optional<Application> application() const override { return app; }
};

} // namespace tamsel::app::testing
