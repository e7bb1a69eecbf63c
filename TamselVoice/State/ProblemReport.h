#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/ProblemReportEnvironment.h"
#include "TamselVoice/State/ProblemReportIndicator.h"
#include "TamselVoice/State/ProblemReportMessage.h"

namespace platform {
class LogStore;
} // namespace platform

namespace tamsel::app {

class AppState;

// A short plain-text report of the app's condition that the user can send to support: versions, the
// permissions, the indicator's evidence and the app's recent log, never anything dictated or recorded.
// Sending it puts it on the clipboard, shows a notice that says so and, when asked, opens a mail draft.
// Main thread only.
class ProblemReport {
public:
    // The indicator's hook: unset until the app shell installs it at start-up; installing again replaces
    // the earlier one.
    static void setIndicator(ProblemReportIndicator::Hook hook);
    static bool hasIndicator();

    // The indicator's part of the report body: the evidence text, or "Indicator: unavailable" without a
    // hook. `completion` runs once, at once without a hook.
    static void indicatorSection(std::function<void(std::string)> completion);

    // ---- The report ----

    // Replaces the process-wide environment; an empty one restores the app's own.
    static void setEnvironment(ProblemReportEnvironment environment);

    // Makes a report and sends it: clipboard, notice for five seconds on the state's clock, and the mail
    // draft when `openMail` and the address is one mailbox. `completion` gets the mail link.
    static void send(AppState& state, bool openMail,
                     std::function<void(std::optional<std::string> url)> completion = {});
    // The report of the state's condition now.
    static void make(AppState& state, std::function<void(ProblemReportMessage)> completion);

    // The body: the header lines, the indicator text and as many of the newest log lines as keep it
    // within ProblemReportBody::bodyLimit.
    static std::string body(const std::vector<std::string>& header, const std::string& indicator,
                            std::vector<std::string> log);
    // "mailto:" + `address` percent-encoded as a mailto address + "?subject=" + the subject with its spaces
    // escaped + "&body=" + `body` with everything but the unreserved characters of URLs percent-encoded;
    // none when `address` is not one mailbox.
    static std::optional<std::string> mailLink(const std::string& address, const std::string& body);
    // One address of the form local@domain: a dot-atom local part and a host name, nothing around them
    // (no display name, no list, no quoted local part, no header fields).
    static bool isOneMailbox(std::string_view address);
    // This process's entries of the app's subsystem from the last 30 minutes, the newest 30, oldest first,
    // each "HH:mm:ss category message" in local time; one "Log unavailable: " line when the log cannot
    // be read.
    static std::vector<std::string> recentLog(const platform::LogStore& store, platform::Date now,
                                              int processID);
    // Line 1 from the main bundle, 2 the system's name and version, 3 the processor (empty when unknown).
    static std::vector<std::string> machineLines();
};

} // namespace tamsel::app
