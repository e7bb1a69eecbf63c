/*
 * Keeps the onboarding's observable fields in step with the system and with the dictation.
 * refreshPermissions() copies the sources' answers into the snapshots. receive() follows one
 * dictation: Listening opens an attempt, Transcribing leaves it open, and another state closes it,
 * after takeResult() has had the chance to store a delivered text.
 */
#include "TamselVoice/State/Onboarding/OnboardingSession.h"

#include <array>
#include <utility>

#include "Platform/Audio/Permissions.h"
#include "Platform/Foundation/RawValues.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"

namespace tamsel::app {

namespace {

// Both conversions read this table, so a new step needs a row here.
constexpr std::array<std::pair<OnboardingSession::Step::Case, std::string_view>, 2> stepNames{{
    {OnboardingSession::Step::setup, "setup"},
    {OnboardingSession::Step::practice, "practice"},
}};

} // namespace

std::optional<OnboardingSession::Step> OnboardingSession::Step::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Step>(stepNames, rawValue);
}

std::string_view OnboardingSession::Step::rawValue() const {
    return platform::raw_values::nameOf(stepNames, value_);
}

OnboardingSession::OnboardingSession(Sources sources) : sources_(std::move(sources)) {}

void OnboardingSession::refreshPermissions() {
    accessibilitySnapshot.set(sources_.accessibilityTrusted());
    // One answer fills two flags: a status that is neither authorized nor notDetermined leaves
    // both false, which sends the user to the settings instead of the prompt.
    const platform::CaptureAuthorization microphone = sources_.permissions->microphoneAuthorization();
    microphoneSnapshot.set(microphone == platform::CaptureAuthorization::authorized);
    microphoneNotDetermined.set(microphone == platform::CaptureAuthorization::notDetermined);
    systemAudioGranted.set(sources_.systemAudioPermitted());
    refreshTypingRefusal();
}

void OnboardingSession::refreshTypingRefusal() {
    if (sources_.typingRefusal) {
        typingRefusal.set(sources_.typingRefusal());
    }
}

void OnboardingSession::receive(const DictationState& state, const std::optional<std::string>& text,
                                bool visible) {
    if (state.get<DictationState::Listening>()) {
        // Level updates repeat the state; the attempt is decided once, when listening begins.
        if (!listening.get()) {
            practiceAttempt.set(visible && step.get() == Step::practice);
            listening.set(true);
        }
        return;
    }
    if (state.get<DictationState::Transcribing>()) {
        return;
    }
    if (const auto* pasted = state.get<DictationState::Pasted>()) {
        takeResult(pasted->chars, false, text, visible);
    } else if (const auto* copiedState = state.get<DictationState::Copied>()) {
        takeResult(copiedState->chars, true, text, visible);
    }
    // Must come after takeResult(), which accepts a text only while practiceAttempt is still set.
    endAttempt();
}

void OnboardingSession::takeResult(std::int64_t chars, bool wasCopied, const std::optional<std::string>& text,
                                   bool visible) {
    // The window and the step are checked again because either may have changed since listening
    // began. A text turned down here or below leaves the earlier result and its copied flag as
    // they were.
    if (!practiceAttempt.get() || !visible || step.get() != Step::practice || !text) {
        return;
    }
    // The controller counts what it delivered in user-perceived characters; a text of another length
    // is not the one this state reports.
    if (static_cast<std::int64_t>(platform::graphemeCount(*text)) != chars ||
        platform::trimmingWhitespace(*text).empty()) {
        return;
    }
    resultText.set(*text);
    copied.set(wasCopied);
}

void OnboardingSession::endAttempt() {
    listening.set(false);
    practiceAttempt.set(false);
}

} // namespace tamsel::app
