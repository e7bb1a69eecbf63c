#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Speech/SpeechEngine.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"

namespace tamsel::app {

class AppState;

// How the UI state follows the services: each feed writes its stream's values into AppState as they
// arrive, comparing first where a repeated value must not disturb the views. These are the main-thread
// halves; StreamFeed.h reads the streams.
namespace StartupFeeds {

// The speech engine's readiness, written only when it differs.
void applyReadiness(AppState& state, const SpeechReadiness& readiness);

// A dictation state publication: stamped into the marks with its sequence (an equal state too), then
// written when it differs; `receive` (the first-run session) gets it with the pasted or copied text.
void applyPublication(
    AppState& state, const DictationController::Publication& publication,
    const std::optional<std::string>& pastedText, platform::Clock& continuousClock,
    const std::function<void(const DictationState&, const std::optional<std::string>&)>& receive);

// Whether a state carries pasted or copied text for the first run.
bool carriesPastedText(const DictationState& state);

// The newest dictations, written when the list differs.
void applyDictations(AppState& state, std::vector<Dictation> dictations);

} // namespace StartupFeeds

} // namespace tamsel::app
