#pragma once

#include "Platform/Accessibility/Accessibility.h"

namespace platform {

// The accessibility trees of the session's applications over AT-SPI 2, the accessibility bus that
// at-spi2-core runs. Without that bus no application has an element. Connecting switches the session's
// accessibility on where it is off, for Qt and GTK applications (Firefox among them) keep their trees off
// the bus until then; Chromium also waits to be asked by the application's element (manual accessibility).
// Making one connects nothing (connectAhead or the first read does): where the session has no
// accessibility bus yet, connecting has the session bus start one, three processes. A read of an application
// (its element and every element found from it) ends within half a second, whatever the application does.
class AtSpiAccessibility final : public Accessibility {
public:
    AccessibleElementPointer applicationElement(std::int64_t processIdentifier) override;
    void connectAhead() override;
};

} // namespace platform
