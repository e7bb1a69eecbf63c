/*
 * Answers from a process-wide override while one is set, and otherwise asks the shared GLib module
 * on every call.
 */
#include "Platform/Desktop/ReduceMotion.h"

#include "Platform/Desktop/GLibDesktopModule.h"

namespace platform {
namespace {

std::optional<bool>& reduceMotionOverride() {
    // Made on first use, so no initialisation order matters.
    static std::optional<bool> value;
    return value;
}

} // namespace

bool ReduceMotion::enabled() {
    if (reduceMotionOverride()) {
        return *reduceMotionOverride();
    }
    return GLibDesktopModule::shared().animationsDisabled();
}

void ReduceMotion::setOverride(std::optional<bool> value) {
    reduceMotionOverride() = value;
}

} // namespace platform
