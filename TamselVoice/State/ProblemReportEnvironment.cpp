/*
 * Completes a report's environment with the app's own services and reads the log and machine lines
 * for it. withAppDefaults comes first, since it fills only the empty members and leaves `defaults`
 * set, which supportAddress needs. The two readers are static and need no environment; the default
 * closures call them when they are run, not when the environment is filled.
 */
#include "TamselVoice/State/ProblemReportEnvironment.h"

#include <exception>
#include <optional>
#include <unistd.h>

#include "Audio/SystemAudio/SystemCapture.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Log/LogStore.h"
#include "Platform/Net/LinkOpener.h"
#include "Platform/Text/DateFormatter.h"
#include "Sonqua/Shared/Runtime/SystemInfo.h"

namespace tamsel::app {

ProblemReportEnvironment ProblemReportEnvironment::withAppDefaults() const {
    // Fills a copy, so the original keeps its empty members and a later call looks the app's
    // services up afresh.
    ProblemReportEnvironment environment = *this;
    if (!environment.accessibilityTrusted) {
        // Looks up the installed trust object at each call, whereas permissions, pasteboard and
        // links are fixed when the environment is filled.
        environment.accessibilityTrusted = [] {
            return platform::AccessibilityTrust::installed()->isTrusted();
        };
    }
    if (!environment.permissions) {
        environment.permissions = platform::Permissions::system();
    }
    if (!environment.systemAudioPermitted) {
        environment.systemAudioPermitted = [] {
            return SystemCapture::isPermitted(*platform::AudioDevices::system());
        };
    }
    if (!environment.recentLog) {
        // The time is taken when the closure runs, so the log window ends at the read itself,
        // however long ago the environment was filled.
        environment.recentLog = [] {
            return readRecentLog(platform::LogStore::shared(), platform::Date::now(),
                                 static_cast<int>(::getpid()));
        };
    }
    if (!environment.pasteboard) {
        environment.pasteboard = platform::Pasteboard::installed();
    }
    if (!environment.links) {
        environment.links = platform::LinkOpener::installed();
    }
    // A plain pointer that the environment does not own: a caller that sets its own must keep the
    // object alive while the environment is in use.
    if (environment.defaults == nullptr) {
        environment.defaults = &platform::UserDefaults::standard();
    }
    if (!environment.machineLines) {
        environment.machineLines = [] { return readMachineLines(); };
    }
    return environment;
}

std::string ProblemReportEnvironment::supportAddress() const {
    const std::optional<std::string> stored = defaults->string(supportAddressKey);
    return stored && !stored->empty() ? *stored : std::string(defaultSupportAddress);
}

std::vector<std::string> ProblemReportEnvironment::readRecentLog(const platform::LogStore& store,
                                                                 platform::Date now, int processID) {
    std::vector<platform::LogEntry> entries;
    try {
        // The negative offset moves the start back: at 12:00:00, 1800 seconds ask for entries from
        // 11:30:00 on.
        entries = store.entries(now.addingSeconds(-logSeconds), std::string("com.tamselvoice"));
    } catch (const std::exception& error) {
        return {std::string("Log unavailable: ") + error.what()};
    }
    // The log file also holds earlier runs and the command-line tool's entries.
    static const platform::DateFormatter time("HH:mm:ss", "en_US_POSIX");
    std::vector<std::string> lines;
    for (const platform::LogEntry& entry : entries) {
        if (entry.processID == processID) {
            lines.push_back(time.string(entry.date) + " " + entry.category + " " + entry.message);
        }
    }
    if (lines.size() > logLineLimit) {
        // With 45 lines, the end less 30 is index 15, so the first 15 go. The size check is needed
        // because with fewer than 30 lines that position would lie before the beginning.
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(logLineLimit));
    }
    return lines;
}

std::vector<std::string> ProblemReportEnvironment::readMachineLines() {
    const platform::Bundle& bundle = platform::Bundle::main();
    const sonqua::SystemInfo::Host host = sonqua::SystemInfo::currentHost();
    // Version 1.2 with build 34 gives "Tamsel Voice 1.2 (34)"; with neither known it is "Tamsel
    // Voice ? (?)".
    return {"Tamsel Voice " + bundle.shortVersion().value_or("?") + " (" +
                bundle.buildVersion().value_or("?") + ")",
            host.operatingSystemVersion, host.cpuBrand.value_or("")};
}

} // namespace tamsel::app
