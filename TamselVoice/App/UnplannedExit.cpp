#include "TamselVoice/App/UnplannedExit.h"

#include <atomic>
#include <cstdlib>
#include <utility>

namespace tamsel::app {

namespace {

std::atomic<bool> armed{false};

std::function<void()>& endingWork() {
    // Never destroyed: read by the exit handler, after the statics made later are gone.
    static auto* const work = new std::function<void()>();
    return *work;
}

void onExit() {
    if (!armed.exchange(false)) {
        return;
    }
    if (const std::function<void()>& ending = endingWork()) {
        ending();
    }
    std::_Exit(1);
}

} // namespace

void UnplannedExit::arm(std::function<void()> ending) {
    endingWork() = std::move(ending);
    static const bool registered = std::atexit(onExit) == 0;
    armed = registered;
}

void UnplannedExit::disarm() {
    armed = false;
}

} // namespace tamsel::app
