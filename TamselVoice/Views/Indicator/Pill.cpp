/*
 * Keeps what an indicator needs to run but draws nothing: refresh does no work, and a snapshot
 * carries just the clock's current time.
 */
#include "TamselVoice/Views/Indicator/Pill.h"

#include <utility>

namespace tamsel::app {

Pill::Pill(AppState& state, SettingsWindow& settings, PillActions actions,
           std::shared_ptr<platform::Clock> clock)
    : state_(state), settings_(settings), actions_(std::move(actions)), clock_(std::move(clock)) {}

PillSnapshot Pill::indicatorSnapshot() const {
    PillSnapshot snapshot;
    snapshot.at = clock_->now();
    return snapshot;
}

void Pill::refresh() {}

} // namespace tamsel::app
