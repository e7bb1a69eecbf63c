/*
 * Keeps the host's callback in one atomic pointer, so one thread may set it while another calls
 * it.
 */
#include "Platform/Desktop/AtSpi/Internal/AccessibilityStatus.h"

#include <atomic>

namespace platform::atspi_internal {
namespace {

std::atomic<void (*)()> accessibilitySwitch{nullptr};

} // namespace

void switchOnAccessibility() {
    // Loaded once, so the pointer tested is the one called.
    if (void (*const switchOn)() = accessibilitySwitch.load()) {
        switchOn();
    }
}

void setAccessibilitySwitch(void (*switchOn)()) {
    accessibilitySwitch.store(switchOn);
}

} // namespace platform::atspi_internal
