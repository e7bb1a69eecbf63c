#pragma once

#include <functional>
#include <memory>

#include "TamselVoice/Views/Onboarding/OnboardingSession.h"

class QWidget;

namespace tamsel::app {

class AppState;

// The first-run window: 560 × 716, neither resizable nor minimizable; closing hides it. Until its pages
// are built it shows the page colour of the app's appearance. Main thread only.
class OnboardingWindow {
public:
    static constexpr int width = 560;
    static constexpr int height = 716;

    explicit OnboardingWindow(AppState& state);
    ~OnboardingWindow();
    OnboardingWindow(const OnboardingWindow&) = delete;
    OnboardingWindow& operator=(const OnboardingWindow&) = delete;

    QWidget* window() const { return window_.get(); }
    bool isVisible() const;

    // Centred on the screen, in front and active.
    void show();

    AppState& state;
    // Leaves the first run for the main window; the launch sets it.
    std::function<void()> openHome;
    OnboardingSession session;

private:
    std::unique_ptr<QWidget> window_;
};

} // namespace tamsel::app
