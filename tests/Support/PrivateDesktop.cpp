#include "tests/Support/PrivateDesktop.h"

namespace tamsel::testing {

std::unique_ptr<PrivateDesktop> PrivateDesktop::start(std::string& whyNot, bool& missingProgram) {
    std::unique_ptr<PrivateDesktop> desktop(new PrivateDesktop());
    desktop->xvfb_ = XvfbServer::start(
        {"-screen", "0", std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24"}, whyNot,
        missingProgram);
    if (!desktop->xvfb_) {
        return nullptr;
    }
    desktop->bus_ = PrivateBus::start(whyNot, missingProgram);
    if (!desktop->bus_) {
        return nullptr;
    }
    std::filesystem::create_directories(desktop->runtime());
    std::filesystem::permissions(desktop->runtime(), std::filesystem::perms::owner_all);
    return desktop;
}

std::vector<std::string> PrivateDesktop::environment() const {
    return {
        "HOME=" + home().string(),
        "XDG_DATA_HOME=" + (home() / "data").string(),
        "XDG_CONFIG_HOME=" + (home() / "config").string(),
        "XDG_STATE_HOME=" + (home() / "state").string(),
        "XDG_CACHE_HOME=" + (home() / "cache").string(),
        "XDG_RUNTIME_DIR=" + runtime().string(),
        "DBUS_SESSION_BUS_ADDRESS=" + busAddress(),
        "DISPLAY=" + display(),
        "QT_QPA_PLATFORM=xcb",
    };
}

} // namespace tamsel::testing
