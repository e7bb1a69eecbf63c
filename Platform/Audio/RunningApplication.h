#pragma once

#include <optional>
#include <string>

namespace platform {

// How an application takes part in the desktop: regular ones have windows and a task-bar entry,
// accessory ones only transient windows, prohibited ones (helpers, agents) none.
enum class ActivationPolicy { regular, accessory, prohibited };

// A running application as the desktop names it.
struct RunningApplication {
    std::optional<std::string> bundleIdentifier;
    std::string name; // empty when it has none
    ActivationPolicy activationPolicy = ActivationPolicy::regular;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace platform
