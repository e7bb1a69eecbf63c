#pragma once

#include "Platform/Accessibility/Accessibility.h"

namespace platform {

// The accessibility trees of the session's applications over AT-SPI 2, the accessibility bus that
// at-spi2-core runs. Without that bus no application has an element.
class AtSpiAccessibility final : public Accessibility {
public:
    AccessibleElementPointer applicationElement(std::int64_t processIdentifier) override;
};

} // namespace platform
