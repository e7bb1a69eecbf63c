#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "TamselVoice/State/Onboarding/OnboardingWindow.h"
#include "TamselVoice/Views/Onboarding/OnboardingContent.h"

namespace tamsel::app {

class AppState;

// The onboarding window on screen: "Tamsel Voice", 560 × 716 of content, fixed in size, with a close
// button but no minimize or maximize. Closing only hides it, once its delegate allows; the same window
// serves every later showing. Main thread only.
class OnboardingFrame : public QWidget, public OnboardingWindow::Frame {
public:
    static constexpr int width = 560;
    static constexpr int height = 716;

    OnboardingFrame();

    // The app's onboarding: this frame, a session over the system's permissions, the shared speech
    // engine.
    static std::unique_ptr<OnboardingWindow> make(AppState& state, std::function<void()> openHome);

    OnboardingContent* content() const { return content_.data(); }

    bool isVisible() const override;
    bool hostsContent() const override;
    void installContent(OnboardingWindow& onboarding) override;
    void removeContent() override;
    void center() override;
    void present() override;
    void close() override;
    void didClose() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Builds the content anew in the window's current appearance; the session keeps what it showed.
    void redrawContent();

    QPointer<OnboardingContent> content_;
};

} // namespace tamsel::app
