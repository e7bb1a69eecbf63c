#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Accessibility/AccessibleElement.h"

namespace platform {

// The way into other applications' accessibility trees. Thread-safe.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // The element of the application with this process id; nullptr when no application of the
    // accessibility bus has it, or there is no bus.
    virtual AccessibleElementPointer applicationElement(std::int64_t processIdentifier) = 0;
    // Starts connecting in the background, so that the first read finds the connection made and the
    // session's applications already showing their trees; a read connects by itself too. Returns at once.
    virtual void connectAhead() {}

    // The trees the process reads, asked at the time of each call: until the app installs one there is
    // none, and no application has an element.
    static std::shared_ptr<Accessibility> installed();
    // Replaces the process-wide one; nullptr restores the empty one.
    static void install(std::shared_ptr<Accessibility> accessibility);
};

} // namespace platform
