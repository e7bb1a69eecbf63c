#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/Indicator/IndicatorEvidence.h"

namespace platform {
class LinkOpener;
class LogStore;
class Pasteboard;
class Permissions;
class UserDefaults;
} // namespace platform

namespace tamsel::app {

class AppState;

// A short plain-text report of the app's condition that the user can send to support: versions, the
// permissions, the indicator's evidence and the app's recent log, never anything dictated or recorded.
// Sending it puts it on the clipboard, shows a notice that says so and, when asked, opens a mail draft.
// Main thread only.
class ProblemReport {
public:
    // Gathers the indicator's evidence and hands it to its argument, on the main queue.
    using IndicatorHook = std::function<void(std::function<void(IndicatorEvidence)>)>;

    // Unset until the app shell installs it at start-up; installing again replaces the earlier one.
    static void setIndicator(IndicatorHook hook);
    static bool hasIndicator();

    // The indicator's part of the report body: the evidence text, or "Indicator: unavailable" without a
    // hook. `completion` runs once, at once without a hook.
    static void indicatorSection(std::function<void(std::string)> completion);

    // ---- The report ----

    static constexpr std::string_view subject = "Tamsel Voice problem report";
    // The user default that names the support address, and the address without one.
    static constexpr std::string_view supportAddressKey = "app.supportAddress";
    static constexpr std::string_view defaultSupportAddress = "support@tamselvoice.com";
    // User-perceived characters the body keeps to, dropping its oldest log lines.
    static constexpr std::size_t bodyLimit = 3000;
    static constexpr std::size_t logLineLimit = 30;
    static constexpr int logSeconds = 1800;
    static constexpr int noticeSeconds = 5;

    struct Report {
        // The clipboard's text: "Send to " + the address, a line feed, the body.
        std::string text;
        // "mailto:" + the address with the encoded subject and body; none when the address is not one
        // mailbox.
        std::optional<std::string> url;
    };

    // What a report reads and where it goes; each empty member is the app's own.
    struct Environment {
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
    };
    // Replaces the process-wide environment; an empty one restores the app's own.
    static void setEnvironment(Environment environment);

    // Makes a report and sends it: clipboard, notice for five seconds on the state's clock, and the mail
    // draft when `openMail` and the address is one mailbox. `completion` gets the mail link.
    static void send(AppState& state, bool openMail,
                     std::function<void(std::optional<std::string> url)> completion = {});
    // The report of the state's condition now.
    static void make(AppState& state, std::function<void(Report)> completion);

    // The body: the header lines, the indicator text and as many of the newest log lines as keep it
    // within bodyLimit.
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
