#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/XvfbServer.h"

namespace tamsel::testing {

// A private desktop session for one test: an X server, a session bus and, unless left out,
// at-spi2-core's accessibility bus launched on it, with DISPLAY, DBUS_SESSION_BUS_ADDRESS and HOME
// pointing at them while it lives.
class AccessibleDesktop {
public:
    // Null when it cannot start, with the reason in `whyNot`; `missingProgram` tells that Xvfb,
    // dbus-daemon or the launcher is not installed.
    static std::unique_ptr<AccessibleDesktop> start(bool accessibilityBus, std::string& whyNot,
                                                    bool& missingProgram);
    ~AccessibleDesktop();
    AccessibleDesktop(const AccessibleDesktop&) = delete;
    AccessibleDesktop& operator=(const AccessibleDesktop&) = delete;

    // The test window, with options of text-field-window; null when it did not come up, with the
    // reason in `whyNot`.
    std::unique_ptr<PipedProcess> openWindow(const std::vector<std::string>& options, std::string& whyNot);

    // Runs destination-probe with these arguments and returns the first line it prints.
    static std::string probe(const std::vector<std::string>& arguments);

private:
    AccessibleDesktop() = default;

    IsolatedHome home_;
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<PrivateBus> bus_;
    ScopedEnvironment environment_;
    std::unique_ptr<AccessibilityBus> accessibilityBus_;
};

} // namespace tamsel::testing

// Starts the session, or skips the test when a program it needs is not installed; any other failure
// to start fails it.
#define TAMSEL_START_DESKTOP(desktop, accessibilityBus)                                                      \
    do {                                                                                                     \
        std::string whyNotDesktop;                                                                           \
        bool missingDesktopProgram = false;                                                                  \
        desktop = ::tamsel::testing::AccessibleDesktop::start(accessibilityBus, whyNotDesktop,               \
                                                              missingDesktopProgram);                        \
        if (!desktop && missingDesktopProgram) {                                                             \
            GTEST_SKIP() << whyNotDesktop;                                                                   \
        }                                                                                                    \
        ASSERT_NE(desktop, nullptr) << whyNotDesktop;                                                        \
    } while (false)
