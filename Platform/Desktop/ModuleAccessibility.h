#pragma once

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Desktop/AtSpiModule.h"

namespace platform {

// The accessibility trees of the AT-SPI module (see AtSpi/AtSpiAccessibility.h), which is opened on the
// first call, not when this is made. When the module cannot be opened, no application has an element and
// connecting ahead does nothing.
class ModuleAccessibility final : public Accessibility {
public:
    explicit ModuleAccessibility(AtSpiModule& module = AtSpiModule::shared());

    AccessibleElementPointer applicationElement(std::int64_t processIdentifier) override;
    void connectAhead() override;

private:
    AtSpiModule& module_;
};

} // namespace platform
