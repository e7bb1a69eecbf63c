#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "TamselVoice/State/Onboarding/OnboardingPracticePhase.h"

namespace tamsel::app {

class OnboardingWindow;

// What the onboarding window's content shows and enables, decided without a display. Every function
// reads the app state, the session and the window object, so a view that calls it inside observation
// follows all three.
namespace OnboardingContentModel {

struct Header {
    std::string title;
    std::string subtitle;
    friend bool operator==(const Header&, const Header&) = default;
};
// The practice step's subtitle once speech failed to start: the Retry below it, and the retries that the
// backoff, a change of network or a wake start by itself. It names no cause: the line under the headline
// says whether the network, the hub or the disk stopped it.
inline constexpr const char* speechFailedSubtitle =
    "Speech isn\u2019t ready. Choose Retry below; it also tries again by itself.";
Header header(const OnboardingWindow& onboarding);

// One permission of the setup checklist.
struct ChecklistItem {
    enum class Kind { accessibility, microphone, systemAudio };
    Kind kind;
    bool granted = false;
    std::string symbol;
    std::string label;
    std::string reason;
    std::string actionLabel;
    bool optional = false;
    friend bool operator==(const ChecklistItem&, const ChecklistItem&) = default;
};
// Accessibility, Microphone, System Audio Recording.
std::vector<ChecklistItem> checklist(const OnboardingWindow& onboarding);
// Carries out a row's action.
void perform(ChecklistItem::Kind kind, OnboardingWindow& onboarding);
// The line under the checklist.
std::string setupStatus(const OnboardingWindow& onboarding);

// The whole percentage, truncated toward zero, and "% downloaded".
std::string percentText(double progress);

// The status area under the practice field.
struct Status {
    enum class Mark { none, spinner, checkmark };
    // Shown above the phase's lines only after a success whose text the field does not hold.
    std::optional<std::string> resultText;
    // 14 points, first.
    std::optional<std::string> headline;
    // Before the first line.
    Mark mark = Mark::none;
    // 12 points, after the headline.
    std::vector<std::string> lines;
    // A progress bar at this fraction, with its percentage line under it.
    std::optional<double> progress;
    std::optional<std::string> progressText;
    // A "Retry" link after the headline.
    bool retry = false;
    friend bool operator==(const Status&, const Status&) = default;
};
Status status(const OnboardingWindow& onboarding);

// The footer row.
struct Footer {
    bool showsBack = false;
    bool backEnabled = false;
    std::string counter;
    bool showsTryLater = false;
    bool tryLaterEnabled = false;
    std::string primaryTitle;
    bool primaryEnabled = false;
    // 1 enabled, 0.38 disabled.
    double primaryOpacity = 1;
    friend bool operator==(const Footer&, const Footer&) = default;
};
Footer footer(const OnboardingWindow& onboarding);
// The primary button: continue from setup; in the practice step, once finishing and skipping are
// allowed, close and open the main window's home page.
void primaryAction(OnboardingWindow& onboarding);
// "Try later": close and open the home page, while skipping is allowed.
void tryLater(OnboardingWindow& onboarding);

// The key-cap row: dimmed to 40 % while speech is preparing.
double keycapRowOpacity(const OnboardingWindow& onboarding);
// The practice field is there (visible, focusable) unless speech is preparing.
bool practiceFieldShown(const OnboardingWindow& onboarding);
// The shortcut controls under the instruction are left out after a success.
bool shortcutControlsShown(const OnboardingWindow& onboarding);
// Whether the practice field should have the keyboard focus: in the practice step, speech there, no
// shortcut being recorded.
bool practiceFieldFocused(const OnboardingWindow& onboarding);

} // namespace OnboardingContentModel

} // namespace tamsel::app
