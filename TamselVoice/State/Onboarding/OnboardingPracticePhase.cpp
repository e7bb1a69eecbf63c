/*
 * Reduces the dictation state, the speech readiness and the presence of a result to a single phase
 * by testing them in a fixed order, where the first match wins.
 */
#include "TamselVoice/State/Onboarding/OnboardingPracticePhase.h"

namespace tamsel::app {

OnboardingPracticePhase OnboardingPracticePhase::derive(const DictationState& dictation,
                                                        const SpeechReadiness& speech, bool hasResult) {
    if (dictation.get<DictationState::Listening>()) {
        return Listening{};
    }
    if (dictation.get<DictationState::Transcribing>()) {
        return Transcribing{};
    }
    if (const auto* failed = dictation.get<DictationState::Failed>()) {
        return DictationFailed{failed->message};
    }
    if (const auto* downloading = speech.get<SpeechReadiness::Downloading>()) {
        return Downloading{downloading->fraction};
    }
    if (speech.get<SpeechReadiness::Failed>()) {
        return SpeechFailed{};
    }
    if (speech.get<SpeechReadiness::Ready>()) {
        // An earlier result counts only while speech is ready: with hasResult true and a download
        // running, the phase is Downloading.
        if (hasResult) {
            return Success{};
        }
        return Ready{};
    }
    // Reached when the readiness is neither downloading, failed nor ready.
    return Warming{};
}

bool OnboardingPracticePhase::isPreparing() const {
    return is<Downloading>() || is<Warming>() || is<SpeechFailed>();
}

} // namespace tamsel::app
