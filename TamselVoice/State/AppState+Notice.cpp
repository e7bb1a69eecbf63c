// The passing notice that the indicator shows while it is set.
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

void AppState::showNotice(const std::string& text, platform::Clock::Duration duration,
                          std::stop_token timer) {
    notice.set(text);
    const platform::Clock::TimePoint deadline = clock_->now() + duration;
    runOffMain(timer, [this, alive = std::weak_ptr<int>(lifetime_), clock = clock_, deadline, text,
                       timer](std::stop_token sleeping) {
        // A cut-short sleep is no reason to keep the notice: only a stopped timer is.
        clock->sleepUntil(deadline, sleeping);
        queue_.async([this, alive, text, timer] {
            if (alive.expired() || timer.stop_requested()) {
                return;
            }
            if (notice.get() == text) {
                notice.set(std::nullopt);
            }
        });
    });
}

} // namespace tamsel::app
