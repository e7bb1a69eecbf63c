#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility/RunningApplication.h"

namespace tamsel {

// Which programs are call applications (conferencing apps, messengers with calls, browsers), and the
// names they are offered under.
struct CallApps {
    // By its bundle identifier's root (letter case ignored) or its executable's name.
    static bool isCallApp(const std::optional<std::string>& bundleID,
                          const std::optional<std::string>& executable);
    // A known helper's application, else the running application whose identifier the bundle identifier
    // is or extends (regular ones first, the shortest identifier among them), else the bundle
    // identifier, else "pid " and the process id.
    static std::string friendlyName(const std::optional<std::string>& bundleID,
                                    const std::optional<std::string>& executable, std::int32_t pid,
                                    const std::vector<platform::RunningApplication>& runningApps);
};

} // namespace tamsel
