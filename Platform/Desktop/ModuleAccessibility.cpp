/*
 * Passes accessibility requests on to the instance the module opens, asking the module again on
 * every call and holding the returned shared pointer until the forwarded call is done.
 */
#include "Platform/Desktop/ModuleAccessibility.h"

namespace platform {

ModuleAccessibility::ModuleAccessibility(AtSpiModule& module) : module_(module) {}

AccessibleElementPointer ModuleAccessibility::applicationElement(std::int64_t processIdentifier) {
    const std::shared_ptr<Accessibility> opened = module_.accessibility();
    return opened ? opened->applicationElement(processIdentifier) : nullptr;
}

void ModuleAccessibility::connectAhead() {
    if (const std::shared_ptr<Accessibility> opened = module_.accessibility()) {
        opened->connectAhead();
    }
}

} // namespace platform
