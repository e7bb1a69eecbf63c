#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// How an application takes part in the desktop: regular ones have windows and a task-bar entry,
// accessory ones only transient windows, prohibited ones (helpers, agents) none.
enum class ActivationPolicy { regular, accessory, prohibited };

// A running application as the desktop names it.
struct RunningApplication {
    // Its bundle identifier; on Linux its application id (the desktop file name, else the window class).
    std::optional<std::string> bundleID;
    std::int64_t processIdentifier = 0;
    // The name people know it by, where the desktop tells.
    std::optional<std::string> localizedName;
    // Its program file.
    std::optional<std::string> executablePath;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    // The window that made it the frontmost one, where the desktop tells (an X11 window id).
    std::optional<std::int64_t> windowNumber;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

} // namespace platform
