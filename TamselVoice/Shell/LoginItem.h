#pragma once

#include <string>

#include "Platform/Desktop/Autostart/AutostartLoginItem.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Log/Logger.h"

namespace tamsel::app {

// Opening the app at login: registered once by itself on the first launch of an installed build, and
// afterwards only by the user's switch. "registeredLoginItem" records that a change once succeeded.
// Main thread only.
class LoginItem {
public:
    static constexpr std::string_view registeredKey = "registeredLoginItem";
    // What the session's autostart passes, so the app knows it was opened at login.
    static constexpr std::string_view launchArgument = "--login-item";

    // `installed`: the build is an installed one (it has a bundle identifier); a build tree registers
    // nothing by itself.
    LoginItem(platform::AutostartLoginItem item, platform::UserDefaults& defaults, bool installed);
    // The running app's: its autostart entry, the standard user defaults.
    static LoginItem& main();

    // "enabled" or "notRegistered".
    std::string status() const;
    // Registers (true) or unregisters the item, logs the outcome; never throws.
    void setEnabled(bool enabled, const platform::Logger& logger);
    // Registers an installed build that never registered successfully.
    void registerOnce(const platform::Logger& logger);

    const platform::AutostartLoginItem& item() const { return item_; }

private:
    platform::AutostartLoginItem item_;
    platform::UserDefaults& defaults_;
    bool installed_;
};

} // namespace tamsel::app
