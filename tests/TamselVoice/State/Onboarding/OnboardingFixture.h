#pragma once

#include <memory>

#include "Platform/Testing/FakeAudioPermissions.h"
#include "Platform/Testing/FakeInputServices.h"
#include "Platform/Testing/FakePermissionPanes.h"
#include "TamselVoice/State/Onboarding/OnboardingWindow.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {

// A window that only keeps what was done to it. Closing it, like the close button, asks its delegate.
class FakeOnboardingFrame final : public OnboardingWindow::Frame {
public:
    bool isVisible() const override { return visible; }
    bool hostsContent() const override { return hosts; }
    void installContent(OnboardingWindow& /*onboarding*/) override {
        hosts = true;
        ++installs;
    }
    void removeContent() override { hosts = false; }
    void center() override {}
    void present() override { visible = true; }
    void close() override { pressClose(); }
    void didClose() override { ++closes; }

    // The close button: whether the window went away.
    bool pressClose() {
        if (!visible || !delegate->windowShouldClose()) {
            return false;
        }
        delegate->windowWillClose();
        visible = false;
        return true;
    }

    bool visible = false;
    bool hosts = false;
    int installs = 0;
    int closes = 0;
};

// An onboarding over a test app state, with permissions a test sets (all granted to begin with) and
// a speech preparation it counts. Panes opened are recorded.
class OnboardingTest : public AppStateTest {
protected:
    OnboardingTest();
    ~OnboardingTest() override;

    // A window object over `frame`, or over a fake frame kept as `frame_`.
    std::unique_ptr<OnboardingWindow>
    makeOnboarding(std::unique_ptr<OnboardingWindow::Frame> frame = nullptr);
    OnboardingSession::Sources sources();
    // Shown and moved on to the practice step, with speech ready.
    void toPractice();
    // What the controller publishes, as the app shell passes it on.
    void publish(const DictationState& dictation, const std::optional<std::string>& text = std::nullopt);

    bool trusted_ = true;
    bool systemAudio_ = true;
    std::string typingRefusal_;
    int speechPreparations_ = 0;
    std::shared_ptr<platform::FakeAudioPermissions> permissions_ =
        std::make_shared<platform::FakeAudioPermissions>();
    std::shared_ptr<platform::FakePermissionPanes> panes_ = std::make_shared<platform::FakePermissionPanes>();
    // What shortcut recording asks; trusted.
    std::shared_ptr<platform::FakeAccessibilityTrust> trust_ =
        std::make_shared<platform::FakeAccessibilityTrust>();
    FakeOnboardingFrame* frame_ = nullptr;
    std::unique_ptr<OnboardingWindow> onboarding_;
};

} // namespace tamsel::app::testing
