#pragma once

#include <memory>

namespace platform {
class Accessibility;
class AccessibilityTrust;
class Clock;
class RunningApplications;
class SecureEventInput;
} // namespace platform

namespace tamsel::DestinationReader {

// What the destination reader asks; the installed ones by default.
struct Services {
    std::shared_ptr<platform::AccessibilityTrust> trust;
    std::shared_ptr<platform::RunningApplications> applications;
    std::shared_ptr<platform::Accessibility> accessibility;
    std::shared_ptr<platform::SecureEventInput> secureInput;
    std::shared_ptr<platform::Clock> clock;

    static Services installed();
};

} // namespace tamsel::DestinationReader
