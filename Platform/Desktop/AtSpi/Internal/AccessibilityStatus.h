#pragma once

namespace platform::atspi_internal {

// Switches the session's accessibility on where it is off (org.a11y.Status.IsEnabled of the session
// bus's org.a11y.Bus), as screen readers do: Qt and GTK applications then expose their trees, which
// they keep to themselves while it is off. Does nothing until a switch is set.
void switchOnAccessibility();
// The switch the program hands the module (GLibDesktopModule's, which logs the switch and does nothing
// when the session has no accessibility bus).
void setAccessibilitySwitch(void (*switchOn)());

} // namespace platform::atspi_internal
