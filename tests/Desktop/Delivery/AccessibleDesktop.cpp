/*
 * Builds a private desktop session in dependency order, X server, session bus, environment, then
 * the optional accessibility bus, and runs the test programs inside it. The first part that fails
 * ends the start with null, its reason left in the caller's string. The programs are started by
 * path and given no address, so a session must be alive first.
 */
#include "tests/Desktop/Delivery/AccessibleDesktop.h"

#include <chrono>
#include <filesystem>

#include "tests/Support/ProcessSpawn.h"

namespace tamsel::testing {

using namespace std::chrono_literals;

std::unique_ptr<AccessibleDesktop> AccessibleDesktop::start(bool accessibilityBus, std::string& whyNot,
                                                            bool& missingProgram) {
    // The constructor is private, which make_unique cannot reach. On an early return this pointer
    // destroys the parts already started, in reverse order of their declaration.
    std::unique_ptr<AccessibleDesktop> desktop(new AccessibleDesktop());
    desktop->server_ = XvfbServer::start({}, whyNot, missingProgram);
    if (!desktop->server_) {
        return nullptr;
    }
    desktop->bus_ = PrivateBus::start(whyNot, missingProgram);
    if (!desktop->bus_) {
        return nullptr;
    }
    desktop->environment_.set("DBUS_SESSION_BUS_ADDRESS", desktop->bus_->address());
    desktop->environment_.set("XDG_RUNTIME_DIR", desktop->home_.home().string());
    desktop->environment_.set("QT_QPA_PLATFORM", "xcb");
    desktop->environment_.set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // An inherited address would lead AT-SPI clients past the private session bus to another
    // accessibility bus.
    desktop->environment_.unset("AT_SPI_BUS_ADDRESS");
    if (!accessibilityBus) {
        return desktop;
    }
    desktop->accessibilityBus_ = AccessibilityBus::start(
        desktop->bus_->address(), desktop->home_.home() / "launcher.log", whyNot, missingProgram);
    if (!desktop->accessibilityBus_) {
        return nullptr;
    }
    return desktop;
}

AccessibleDesktop::~AccessibleDesktop() = default;

std::unique_ptr<PipedProcess> AccessibleDesktop::openWindow(const std::vector<std::string>& options,
                                                            std::string& whyNot) {
    std::vector<std::string> command{TEXT_FIELD_WINDOW};
    command.insert(command.end(), options.begin(), options.end());
    auto window = std::make_unique<PipedProcess>(command);
    // A window of thousands of labels takes a while to come up.
    if (window->line(30s) != "ready") {
        // Any first line but "ready" ends here, and returning null destroys the process object.
        whyNot = "the window never got focus";
        return nullptr;
    }
    return window;
}

std::string AccessibleDesktop::probe(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{DESTINATION_PROBE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    PipedProcess probe(command);
    return probe.line();
}

} // namespace tamsel::testing
