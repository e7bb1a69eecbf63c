/*
 * Launches the at-spi bus launcher on a private session bus, polls until it answers, and reads or
 * sets the session's accessibility switch. The calls to the bus go through dbus-send child
 * processes, so this code opens no D-Bus connection in the test program.
 */
#include "tests/Support/AccessibilityBus.h"

#include <chrono>
#include <thread>

#include "tests/Support/PipedProcess.h"
#include "tests/Support/ProcessSpawn.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* busLauncher = "/usr/libexec/at-spi-bus-launcher";

// With --print-reply dbus-send waits for the answer and exits with a failure on an error reply;
// without it, sending alone would count as success.
bool accessibilityBusAnswers(const std::string& sessionBusAddress) {
    return runToSuccess({"dbus-send", "--bus=" + sessionBusAddress, "--print-reply", "--dest=org.a11y.Bus",
                         "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                        {{}, "/dev/null", {}});
}

} // namespace

std::unique_ptr<AccessibilityBus> AccessibilityBus::start(const std::string& sessionBusAddress,
                                                          const std::filesystem::path& logFile,
                                                          std::string& whyNot, bool& missingProgram) {
    missingProgram = false;
    if (!std::filesystem::exists(busLauncher)) {
        whyNot = "at-spi2-core is not installed";
        missingProgram = true;
        return nullptr;
    }
    // The object owns the launcher from the spawn on, so returning null at the deadline also stops
    // the process. The constructor is private, which rules out std::make_unique.
    std::unique_ptr<AccessibilityBus> bus(new AccessibilityBus());
    // The session's accessibility switch lives in the launcher's settings: in memory, for a private bus
    // has no settings service to keep them.
    bus->launcher_ = spawnProcess(
        {busLauncher, "--launch-immediately"},
        {{"DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress, "GSETTINGS_BACKEND=memory"}, logFile, {}});
    // The deadline is looked at only after a failed query, so at least one query is made.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!accessibilityBusAnswers(sessionBusAddress)) {
        if (std::chrono::steady_clock::now() > deadline) {
            whyNot = "the accessibility bus never came up";
            return nullptr;
        }
        std::this_thread::sleep_for(20ms);
    }
    return bus;
}

bool AccessibilityBus::switchedOn(const std::string& sessionBusAddress) {
    PipedProcess query({"dbus-send", "--bus=" + sessionBusAddress, "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status",
                        "string:IsEnabled"});
    // An empty line counts as the end of the output. The reply carries type and value on one line,
    // such as "variant boolean true", so the first line with the type decides; an error reply has
    // none and ends in false.
    for (std::string line = query.line(); !line.empty(); line = query.line()) {
        if (line.find("boolean") != std::string::npos) {
            return line.find("true") != std::string::npos;
        }
    }
    return false;
}

bool AccessibilityBus::switchOn(const std::string& sessionBusAddress) {
    return runToSuccess({"dbus-send", "--bus=" + sessionBusAddress, "--print-reply", "--dest=org.a11y.Bus",
                         "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                         "string:IsEnabled", "variant:boolean:true"},
                        {{}, "/dev/null", {}});
}

AccessibilityBus::~AccessibilityBus() {
    // `launcher_` is -1 until a process has been spawned, which is no process to stop.
    if (launcher_ > 0) {
        stopProcess(launcher_);
    }
}

} // namespace tamsel::testing
