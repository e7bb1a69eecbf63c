#pragma once

namespace platform {

// The session accessibility bus's switch (org.a11y.Status.IsEnabled of org.a11y.Bus) over GDBus, behind
// the AT-SPI session's switchOnAccessibility; built into the GLib desktop module (GLibDesktopModule).
class AccessibilityBusSwitch {
public:
    AccessibilityBusSwitch() = delete;

    // Switches it on where it is off, and logs that; does nothing without an accessibility bus. True when
    // it switched it on.
    static bool switchOn();
};

} // namespace platform
