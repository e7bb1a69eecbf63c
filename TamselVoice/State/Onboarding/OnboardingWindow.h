#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "TamselVoice/State/Onboarding/OnboardingPracticePhase.h"
#include "TamselVoice/State/Onboarding/OnboardingSession.h"

namespace tamsel::app {

class AppState;

// The first-run window's owner and delegate: it shows the window, decides when the user may go back,
// skip, finish or close, and carries these moves out. The window itself is a Frame, so that all of
// this runs without a display; the app's frame is a Qt window (Views/Onboarding/OnboardingFrame).
// Main thread only.
class OnboardingWindow {
public:
    // The window as its delegate drives it.
    class Frame {
    public:
        virtual ~Frame() = default;

        // On screen, key or not.
        virtual bool isVisible() const = 0;
        // The content view is the onboarding content.
        virtual bool hostsContent() const = 0;
        // A new onboarding content view on `onboarding` becomes the content view.
        virtual void installContent(OnboardingWindow& onboarding) = 0;
        // Removes the content view; its disappearing runs.
        virtual void removeContent() = 0;
        virtual void center() = 0;
        // The app becomes a regular one; the window comes to the front as the key window, the app active.
        virtual void present() = 0;
        // Closes the window; it then calls the delegate's windowWillClose.
        virtual void close() = 0;
        // After closing: the app returns to the tray only when no other titled window remains visible.
        virtual void didClose() = 0;

        // Set by the owner; the frame reports closing to it.
        OnboardingWindow* delegate = nullptr;
    };

    // What it starts that is not the window's: preparing speech (blocking; may throw).
    struct Services {
        std::function<void()> ensureSpeechReady;
    };

    OnboardingWindow(std::unique_ptr<Frame> window, AppState& state, std::function<void()> openHome,
                     std::unique_ptr<OnboardingSession> session, Services services);
    ~OnboardingWindow();
    OnboardingWindow(const OnboardingWindow&) = delete;
    OnboardingWindow& operator=(const OnboardingWindow&) = delete;

    Frame& window() const { return *window_; }
    AppState& state;
    // Leaves the first run for the main window's home page.
    std::function<void()> openHome;
    OnboardingSession& session;

    bool isVisible() const { return window_->isVisible(); }

    // Refreshes the permissions, installs fresh content unless it shows already, centres the window and
    // brings it to the front.
    void show();

    OnboardingPracticePhase practicePhase() const;
    // The dictation listens, transcribes or has just pasted: no leaving the window meanwhile.
    bool busy() const;
    bool canSkip() const;
    bool canFinish() const;
    // The slot the practice teaches: hold when a hold shortcut is set, toggle otherwise, unless the
    // desktop's keys teach the other.
    Shortcuts::Slot practiceSlot() const;
    // The practice step's main line.
    std::string instruction() const;

    // To the practice step, once Accessibility and the microphone are allowed. Whether it acted.
    bool continueSetup();
    // Back to the setup step, unless the dictation is busy. Whether it acted.
    bool back();
    // Closes the window, unless the dictation is busy. Whether it acted.
    bool dismiss();
    // Starts preparing speech again; a failure shows through the speech readiness.
    void retrySpeech();
    // The microphone row's action: the system's prompt while undecided, then a refresh; otherwise the
    // microphone's settings and a refresh at once.
    void microphoneAction();

    // As the window's delegate.
    bool windowShouldClose() const;
    void windowWillClose();

private:
    std::unique_ptr<Frame> window_;
    std::unique_ptr<OnboardingSession> session_;
    Services services_;
    // Expires with this object, so a prompt answered later finds it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
