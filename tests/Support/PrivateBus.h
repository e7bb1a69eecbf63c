#pragma once

#include "tests/Support/TemporaryDirectory.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace tamsel::testing {

// A private D-Bus message bus for one test: its own dbus-daemon, on a socket in a temporary folder,
// where anyone may own any name. Nothing points at it by itself; connect to address().
class PrivateBus {
public:
    enum class Services {
        // Only the names its clients own.
        none,
        // Also the services installed for session buses, started on first use with the environment
        // the bus was started in (point HOME and the XDG folders at a temporary home first).
        installedSessionServices,
    };

    // Starts the bus. Null when it cannot start, with the reason in `whyNot`; `missingProgram` tells
    // that the dbus-daemon program itself is not there. In a test, TAMSEL_START_OR_SKIP starts it.
    static std::unique_ptr<PrivateBus> start(Services services, std::string& whyNot, bool& missingProgram);
    // One with no services of its own.
    static std::unique_ptr<PrivateBus> start(std::string& whyNot, bool& missingProgram) {
        return start(Services::none, whyNot, missingProgram);
    }
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    PrivateBus() = default;

    TemporaryDirectory directory_;
    pid_t process_ = -1;
    std::string address_;
};

} // namespace tamsel::testing
