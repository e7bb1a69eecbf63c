#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"

namespace platform {
class LinkOpener;
class LogStore;
class Pasteboard;
class Permissions;
class UserDefaults;
} // namespace platform

namespace tamsel::app {

// What a problem report reads and where it goes; each empty member is the app's own.
struct ProblemReportEnvironment {
    // The user default that names the support address, and the address without one.
    static constexpr std::string_view supportAddressKey = "app.supportAddress";
    static constexpr std::string_view defaultSupportAddress = "support@tamselvoice.com";
    static constexpr std::size_t logLineLimit = 30;
    static constexpr int logSeconds = 1800;

    std::function<bool()> accessibilityTrusted;
    std::shared_ptr<platform::Permissions> permissions;
    std::function<bool()> systemAudioPermitted;
    // Blocking; run off the main thread.
    std::function<std::vector<std::string>()> recentLog;
    std::shared_ptr<platform::Pasteboard> pasteboard;
    std::shared_ptr<platform::LinkOpener> links;
    platform::UserDefaults* defaults = nullptr;
    // The first three header lines: the app's versions, the system, the processor.
    std::function<std::vector<std::string>()> machineLines;

    // This environment with every empty member filled with the app's own.
    ProblemReportEnvironment withAppDefaults() const;
    // The stored support address, or the default one when none or an empty one is stored. Needs
    // `defaults`.
    std::string supportAddress() const;

    // This process's entries of the app's subsystem from the last 30 minutes, the newest 30, oldest first,
    // each "HH:mm:ss category message" in local time; one "Log unavailable: " line when the log cannot
    // be read.
    static std::vector<std::string> readRecentLog(const platform::LogStore& store, platform::Date now,
                                                  int processID);
    // Line 1 from the main bundle, 2 the system's name and version, 3 the processor (empty when unknown).
    static std::vector<std::string> readMachineLines();
};

} // namespace tamsel::app
