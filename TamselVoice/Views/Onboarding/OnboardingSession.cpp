/*
 * Keeps just the latest dictation state, text and visibility, each call replacing the previous
 * record.
 */
#include "TamselVoice/Views/Onboarding/OnboardingSession.h"

namespace tamsel::app {

void OnboardingSession::receive(const DictationState& state, const std::optional<std::string>& text,
                                bool visible) {
    latest_ = Received{state, text, visible};
}

} // namespace tamsel::app
