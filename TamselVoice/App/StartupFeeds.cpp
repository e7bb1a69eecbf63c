/*
 * Carries values from the services into AppState, setting a field only when its value differs. A
 * dictation publication goes further: it is recorded and passed to the receiver even when its
 * state repeats the last one.
 */
#include "TamselVoice/App/StartupFeeds.h"

#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app::StartupFeeds {

void applyReadiness(AppState& state, const SpeechReadiness& readiness) {
    if (!(state.speech.get() == readiness)) {
        state.speech.set(readiness);
    }
}

bool carriesPastedText(const DictationState& state) {
    return state.get<DictationState::Pasted>() || state.get<DictationState::Copied>();
}

void applyPublication(
    AppState& state, const DictationController::Publication& publication,
    const std::optional<std::string>& pastedText, platform::Clock& continuousClock,
    const std::function<void(const DictationState&, const std::optional<std::string>&)>& receive) {
    const bool unchanged = state.dictation.get() == publication.state;
    // Recorded before the state is set, so whatever reacts to the new state finds its mark in
    // place.
    state.dictationMarks.record(publication.state, publication.sequence, continuousClock.now());
    if (!unchanged) {
        state.dictation.set(publication.state);
    }
    if (receive) {
        // Text that comes with a state neither pasted nor copied is withheld: the receiver gets
        // nullopt.
        receive(publication.state, carriesPastedText(publication.state) ? pastedText : std::nullopt);
    }
}

void applyDictations(AppState& state, std::vector<Dictation> dictations) {
    if (state.dictations.get() != dictations) {
        state.dictations.set(std::move(dictations));
    }
}

} // namespace tamsel::app::StartupFeeds
