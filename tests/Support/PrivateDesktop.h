#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/Support/PrivateBus.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/XvfbServer.h"

namespace tamsel::testing {

// A desktop of one test's own for the programs it starts: a private X server with one screen, a private
// session bus, and a home folder with a runtime folder only its owner may enter.
class PrivateDesktop {
public:
    static constexpr int screenWidth = 1920;
    static constexpr int screenHeight = 1200;

    // Starts the server and the bus. Null when either cannot start, with the reason in `whyNot`;
    // `missingProgram` tells that Xvfb or dbus-daemon itself is not there.
    static std::unique_ptr<PrivateDesktop> start(std::string& whyNot, bool& missingProgram);

    const std::filesystem::path& home() const { return home_.path(); }
    std::filesystem::path runtime() const { return home() / "runtime"; }
    // ":" and the display number.
    const std::string& display() const { return xvfb_->display(); }
    const std::string& busAddress() const { return bus_->address(); }
    // The variables a program started on this desktop needs: HOME and the XDG folders under the home,
    // the session bus, the display, and Qt on xcb.
    std::vector<std::string> environment() const;

private:
    PrivateDesktop() = default;

    TemporaryDirectory home_;
    std::unique_ptr<XvfbServer> xvfb_;
    std::unique_ptr<PrivateBus> bus_;
};

} // namespace tamsel::testing
