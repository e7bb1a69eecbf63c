/*
 * Holds one process-wide quit handler and runs a copy of it on each request, so a handler may
 * replace itself while running.
 */
#include "TamselVoice/Shell/Termination.h"

#include <utility>

namespace tamsel::app {

namespace {

std::function<void()>& terminationHandler() {
    static std::function<void()> handler;
    return handler;
}

} // namespace

void Termination::request() {
    if (const std::function<void()> handler = terminationHandler()) {
        handler();
    }
}

void Termination::setHandler(std::function<void()> handler) {
    terminationHandler() = std::move(handler);
}

} // namespace tamsel::app
