/*
 * Builds an onboarding window that tests drive without a display. The session reads permissions
 * through closures over the fixture's fields, so a test changes a field and refreshes. Those
 * closures hold `this`, so the destructor drops the window and settles pending work before it
 * takes the fakes out.
 */
#include "tests/TamselVoice/State/Onboarding/OnboardingFixture.h"

#include <stdexcept>
#include <utility>

namespace tamsel::app::testing {

OnboardingTest::OnboardingTest() {
    platform::PermissionPanes::install(panes_);
    platform::AccessibilityTrust::install(trust_);
}

OnboardingTest::~OnboardingTest() {
    onboarding_.reset();
    settle();
    state_.endRecording();
    platform::PermissionPanes::install(nullptr);
    platform::AccessibilityTrust::install(nullptr);
}

OnboardingSession::Sources OnboardingTest::sources() {
    return {[this] { return trusted_; }, permissions_, [this] { return systemAudio_; },
            [this] { return typingRefusal_; }};
}

std::unique_ptr<OnboardingWindow>
OnboardingTest::makeOnboarding(std::unique_ptr<OnboardingWindow::Frame> frame) {
    if (!frame) {
        auto fake = std::make_unique<FakeOnboardingFrame>();
        // Taken before the move gives the frame to the window; it dangles once that window is
        // gone.
        frame_ = fake.get();
        frame = std::move(fake);
    }
    return std::make_unique<OnboardingWindow>(
        std::move(frame), state_, [] {}, std::make_unique<OnboardingSession>(sources()),
        OnboardingWindow::Services{[this] {
            ++speechPreparations_;
            throw std::runtime_error("no model here");
        }});
}

void OnboardingTest::toPractice() {
    state_.speech.set(SpeechReadiness::Ready{});
    onboarding_->show();
    // A failed ASSERT leaves just this helper; the calling test runs on.
    ASSERT_TRUE(onboarding_->continueSetup());
}

void OnboardingTest::publish(const DictationState& dictation, const std::optional<std::string>& text) {
    state_.dictation.set(dictation);
    onboarding_->session.receive(dictation, text, onboarding_->isVisible());
}

} // namespace tamsel::app::testing
