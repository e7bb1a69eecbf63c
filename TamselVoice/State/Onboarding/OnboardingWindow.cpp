/*
 * Joins the window frame, the app state and the session, and decides when the onboarding may
 * change step or close. practicePhase() and busy() are worked out afresh from the state at each
 * call, and canSkip() and canFinish() build on them, so no separate flag can go stale. Leaving a
 * step or closing the window also ends a shortcut recording. Speech loading and the microphone
 * prompt are handed to awaitOffMain(), and their outcome is read back from the state or the
 * system.
 */
#include "TamselVoice/State/Onboarding/OnboardingWindow.h"

#include <utility>

#include "Platform/Audio/Permissions.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

// The public reference binds to the session before the pointer is moved into session_. Moving the
// pointer does not move the session, so the reference stays valid.
OnboardingWindow::OnboardingWindow(std::unique_ptr<Frame> window, AppState& appState,
                                   std::function<void()> home, std::unique_ptr<OnboardingSession> ownSession,
                                   Services services)
    : state(appState), openHome(std::move(home)), session(*ownSession), window_(std::move(window)),
      session_(std::move(ownSession)), services_(std::move(services)) {
    window_->delegate = this;
}

OnboardingWindow::~OnboardingWindow() {
    // Detaches first, so the frame cannot call back into a window that is being destroyed.
    window_->delegate = nullptr;
}

void OnboardingWindow::show() {
    session.refreshPermissions();
    // windowWillClose() removes the content, so a window shown again after closing gets it
    // installed anew.
    if (!window_->hostsContent()) {
        window_->installContent(*this);
    }
    window_->center();
    window_->present();
}

OnboardingPracticePhase OnboardingWindow::practicePhase() const {
    return OnboardingPracticePhase::derive(state.dictation.get(), state.speech.get(),
                                           session.resultText.get().has_value());
}

// Pasted counts as busy but Copied does not. Right after a paste the phase can already be Success
// while canFinish() is still false, until the dictation state moves on.
bool OnboardingWindow::busy() const {
    const DictationState& dictation = state.dictation.get();
    return dictation.get<DictationState::Listening>() || dictation.get<DictationState::Transcribing>() ||
           dictation.get<DictationState::Pasted>();
}

bool OnboardingWindow::canSkip() const {
    return isVisible() && session.step.get() == OnboardingSession::Step::practice && !busy();
}

bool OnboardingWindow::canFinish() const {
    return isVisible() && session.step.get() == OnboardingSession::Step::practice &&
           practicePhase().is<OnboardingPracticePhase::Success>() && !busy();
}

Shortcuts::Slot OnboardingWindow::practiceSlot() const {
    return state.shortcutAccess.get().practiceSlot(state.holdShortcut.get() ? Shortcuts::Slot::hold
                                                                            : Shortcuts::Slot::toggle);
}

std::string OnboardingWindow::instruction() const {
    // Where the desktop holds the keys, the app's own shortcuts press nothing.
    if (auto desktops = state.shortcutAccess.get().practiceInstruction(practiceSlot())) {
        return std::move(*desktops);
    }
    if (state.holdShortcut.get()) {
        return state.talkHeadline();
    }
    if (const auto& toggle = state.toggleShortcut.get()) {
        return "Press " + toggle->text() + " to start.";
    }
    // Both shortcuts turned off: nothing to press, so say where to turn one on.
    return state.talkHeadline();
}

bool OnboardingWindow::continueSetup() {
    // Read again before the checks, so that a permission changed in the settings since the last
    // reading counts now.
    session.refreshPermissions();
    if (!isVisible() || session.step.get() != OnboardingSession::Step::setup ||
        !state.shortcutAccess.get().settled(session.accessibilitySnapshot.get()) ||
        !session.microphoneSnapshot.get()) {
        return false;
    }
    state.endRecording();
    session.step.set(OnboardingSession::Step::practice);
    // "Continue to retry": a speech model that failed is tried again as the practice step opens.
    if (state.speech.get().get<SpeechReadiness::Failed>()) {
        retrySpeech();
    }
    return true;
}

bool OnboardingWindow::back() {
    // This also refuses while a dictation is under way, so the step does not change beneath it.
    if (!canSkip()) {
        return false;
    }
    state.endRecording();
    session.practiceAttempt.set(false);
    session.step.set(OnboardingSession::Step::setup);
    return true;
}

bool OnboardingWindow::dismiss() {
    if (busy()) {
        return false;
    }
    state.endRecording();
    session.practiceAttempt.set(false);
    window_->close();
    return true;
}

void OnboardingWindow::retrySpeech() {
    // The job captures only a copy of the callback and the completion does nothing, so neither
    // depends on this window still being there.
    state.awaitOffMain(
        [ensure = services_.ensureSpeechReady] {
            try {
                ensure();
            } catch (...) {
                // The readiness shows the failure; the phase stays speechFailed.
            }
            return true;
        },
        [](Awaited<bool>& /*done*/) {});
}

void OnboardingWindow::microphoneAction() {
    const std::shared_ptr<platform::Permissions>& permissions = session.sources().permissions;
    if (!session.microphoneNotDetermined.get()) {
        platform::Permissions::openMicrophonePane();
        session.refreshPermissions();
        return;
    }
    // The prompt's answer is not taken at its word: the snapshots are read back afterwards.
    state.awaitOffMain(
        [permissions] {
            // The captured shared pointer keeps the permissions object alive for as long as the
            // prompt is open.
            permissions->requestMicrophoneAccess();
            return true;
        },
        [this, alive = std::weak_ptr<int>(lifetime_)](Awaited<bool>& /*answered*/) {
            // The prompt can outlast the window, so `this` is used only while lifetime_ still
            // exists.
            if (!alive.expired()) {
                session.refreshPermissions();
            }
        });
}

bool OnboardingWindow::windowShouldClose() const {
    return !busy();
}

void OnboardingWindow::windowWillClose() {
    // Cleans up here as well as in dismiss(), since the frame may report a close that did not
    // start there.
    state.endRecording();
    session.practiceAttempt.set(false);
    window_->removeContent();
    window_->didClose();
}

} // namespace tamsel::app
