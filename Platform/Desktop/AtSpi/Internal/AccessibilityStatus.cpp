#include "Platform/Desktop/AtSpi/Internal/AccessibilityStatus.h"

#include "Platform/Desktop/GLibDesktopModule.h"

namespace platform::atspi_internal {

void switchOnAccessibility() {
    GLibDesktopModule::shared().switchOnAccessibility();
}

} // namespace platform::atspi_internal
