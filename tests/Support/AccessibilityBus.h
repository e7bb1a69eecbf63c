#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

namespace tamsel::testing {

// at-spi2-core's accessibility bus for one test, launched on a private session bus: applications on
// that session bus find it through org.a11y.Bus, as they do on a desktop. The destructor stops it.
class AccessibilityBus {
public:
    // Starts the launcher and waits until it answers. Null when it cannot start, with the reason in
    // `whyNot`; `missingProgram` tells that at-spi2-core is not installed.
    static std::unique_ptr<AccessibilityBus> start(const std::string& sessionBusAddress,
                                                   const std::filesystem::path& logFile, std::string& whyNot,
                                                   bool& missingProgram);
    // The session's accessibility switch (org.a11y.Status.IsEnabled) as the bus at this address tells it;
    // false when it cannot be read.
    static bool switchedOn(const std::string& sessionBusAddress);
    // Switches the session's accessibility on, as the app does when it starts; false when it cannot.
    static bool switchOn(const std::string& sessionBusAddress);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

private:
    AccessibilityBus() = default;

    pid_t launcher_ = -1;
};

} // namespace tamsel::testing
