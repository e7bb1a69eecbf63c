#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Dictation/DictationState.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Tracked.h"

namespace platform {
class Permissions;
}

namespace tamsel::app {

// One first run: the step shown, the permissions as last read, and the practice dictation's result.
// Nothing of it is stored; it lives as long as the app. Every field notifies only when it changes.
// Main thread only.
class OnboardingSession {
public:
    class Step {
    public:
        enum class Case { setup, practice };
        using enum Case;

        constexpr Step(Case value) : value_(value) {}
        static std::optional<Step> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Step, Step) = default;

    private:
        Case value_;
    };

    // Where the permission snapshots come from; each is asked afresh at every refresh and prompts nobody.
    struct Sources {
        std::function<bool()> accessibilityTrusted;
        std::shared_ptr<platform::Permissions> permissions;
        std::function<bool()> systemAudioPermitted;
        // What became of the desktop's own prompt to let the app type (GNOME's Remote desktop dialog)
        // where it left no keyboard; empty otherwise. None where the desktop has no such prompt.
        std::function<std::string()> typingRefusal;
    };

    // Reads nothing yet: until the first refresh the microphone counts as not yet asked.
    explicit OnboardingSession(Sources sources);
    OnboardingSession(const OnboardingSession&) = delete;
    OnboardingSession& operator=(const OnboardingSession&) = delete;

    ObservationRegistrar registrar;
    Tracked<Step> step{registrar, Step::setup};
    // What the practice field holds; the field edits it directly.
    Tracked<std::string> practiceText{registrar, {}};
    // The latest practice dictation that counted; never cleared once set.
    Tracked<std::optional<std::string>> resultText{registrar, std::nullopt};
    // That result went to the clipboard instead of being pasted.
    Tracked<bool> copied{registrar, false};
    Tracked<bool> accessibilitySnapshot{registrar, false};
    // The desktop's typing prompt's refusal, as last read.
    Tracked<std::string> typingRefusal{registrar, {}};
    Tracked<bool> microphoneSnapshot{registrar, false};
    Tracked<bool> microphoneNotDetermined{registrar, true};
    Tracked<bool> systemAudioGranted{registrar, false};
    // A dictation's listening period has begun and not yet ended.
    Tracked<bool> listening{registrar, false};
    // The running dictation counts as a practice attempt.
    Tracked<bool> practiceAttempt{registrar, false};

    // Reads the four permission snapshots again.
    void refreshPermissions();
    // Reads the desktop's typing prompt's answer alone, which comes while the prompt shows over the window.
    void refreshTypingRefusal();
    // One state the dictation controller published, with the controller's last text for pasted and
    // copied states (none for the others), and whether the onboarding window is on screen.
    void receive(const DictationState& state, const std::optional<std::string>& text, bool visible);

    const Sources& sources() const { return sources_; }

private:
    // A pasted or copied state that ends an attempt: its text becomes the result when it counts.
    void takeResult(std::int64_t chars, bool wasCopied, const std::optional<std::string>& text, bool visible);
    void endAttempt();

    Sources sources_;
};

} // namespace tamsel::app
