#include "TamselVoice/State/MainWindow/MinuteClock.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

MinuteClock::MinuteClock(AppState& state, platform::MainQueue& queue, std::shared_ptr<platform::Clock> clock,
                         WallClock now, Tick tick)
    : state_(state), queue_(queue), clock_(std::move(clock)), now_(std::move(now)), tick_(std::move(tick)) {
    if (!tick_) {
        tick_ = [this](platform::Date date) { state_.applyMinute(date); };
    }
    watchVisibility();
    restart(state_.windowVisible.get());
}

MinuteClock::~MinuteClock() {
    lifetime_.reset();
    // Dropping the last handle cancels the loop and waits for it; its sleep wakes on the cancel.
    loop_.reset();
}

platform::Date MinuteClock::nextFullMinute(const platform::Date& now, const platform::Calendar& calendar) {
    // Minutes are counted from the local midnight, so a zone whose offset is not whole minutes still
    // ticks on its own full minutes.
    const platform::Date midnight = calendar.startOfDay(now);
    const double elapsed = now.secondsSince(midnight);
    const double next = (std::floor(elapsed / 60) + 1) * 60;
    return midnight.addingSeconds(next);
}

void MinuteClock::watchVisibility() {
    std::weak_ptr<int> alive = lifetime_;
    withObservationTracking([this] { return state_.windowVisible.get(); },
                            [this, alive] {
                                // Told before the new value is read back: look once the change is done.
                                queue_.async([this, alive] {
                                    if (alive.expired()) {
                                        return;
                                    }
                                    watchVisibility();
                                    restart(state_.windowVisible.get());
                                });
                            });
}

void MinuteClock::restart(bool visible) {
    loop_.reset();
    if (!visible) {
        return;
    }
    std::weak_ptr<int> alive = lifetime_;
    loop_ = platform::Task::start([this, alive](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const platform::Date now = now_();
            queue_.async([this, alive, now, stop] {
                if (!alive.expired() && !stop.stop_requested()) {
                    tick_(now);
                }
            });
            const platform::Date next = nextFullMinute(now, platform::Calendar::current());
            const auto wait = std::chrono::duration_cast<platform::Clock::Duration>(
                std::chrono::duration<double>(next.secondsSince(now)));
            if (!clock_->sleepFor(wait, stop)) {
                return;
            }
        }
    });
}

} // namespace tamsel::app
