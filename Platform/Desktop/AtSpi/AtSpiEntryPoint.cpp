// The AT-SPI module's entry point: the accessibility trees and applications for AtSpiModule.
#include <memory>

#include "Platform/Desktop/AtSpi/AtSpiAccessibility.h"
#include "Platform/Desktop/AtSpi/AtSpiRunningApplications.h"
#include "Platform/Desktop/AtSpi/Internal/AccessibilityStatus.h"
#include "Platform/Desktop/AtSpiModule.h"
#include "Platform/Log/ModuleLogHost.h"

extern "C" __attribute__((visibility("default"))) bool
tamsel_atspi_back_end(const platform::AtSpiModule::Host* host, platform::AtSpiModule::BackEnd* backEnd) {
    // Checked before anything is stored, so a refused call leaves the log, the switch and backEnd
    // as they were.
    if (host == nullptr || host->log.record == nullptr || host->switchOnAccessibility == nullptr ||
        backEnd == nullptr) {
        return false;
    }
    try {
        // Log and switch are set before the back ends exist, so whichever call connects first
        // finds both in place.
        platform::forwardModuleLog(host->log);
        platform::atspi_internal::setAccessibilitySwitch(host->switchOnAccessibility);
        backEnd->accessibility = std::make_shared<platform::AtSpiAccessibility>();
        backEnd->runningApplications = std::make_shared<platform::AtSpiRunningApplications>();
        return true;
    } catch (...) {
        // An exception must not leave through the C interface. backEnd may be partly filled by
        // now, so only true makes it usable.
        return false;
    }
}
