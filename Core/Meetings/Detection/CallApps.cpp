#include "Core/Meetings/Detection/CallApps.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "Platform/Text/CaseMapping.h"

namespace tamsel {
namespace {

// Bundle-identifier roots of call applications: conferencing apps, messengers with calls, browsers.
constexpr std::string_view detectorCallAppRoots[] = {
    "us.zoom",
    "com.microsoft.teams",
    "com.microsoft.teams2",
    "com.apple.FaceTime",
    "com.apple.avconferenced",
    "com.tinyspeck.slackmacgap",
    "com.hnc.Discord",
    "Cisco-Systems.Spark",
    "com.webex.meetingmanager",
    "com.cisco.webexmeetingsapp",
    "com.citrix",
    "com.skype.skype",
    "net.whatsapp.WhatsApp",
    "ru.keepcoder.Telegram",
    "org.telegram.desktop",
    "com.logmein.GoToMeeting",
    "com.ringcentral",
    "app.tuple",
    "com.google.Chrome",
    "com.apple.Safari",
    "com.apple.WebKit.GPU",
    "com.apple.WebKit.WebContent",
    "company.thebrowser.Browser",
    "com.microsoft.edgemac",
    "com.brave.Browser",
    "org.mozilla.firefox",
    "com.vivaldi.Vivaldi",
    "com.operasoftware.Opera",
};

// The same applications as Linux names them when they declare no identifier of their own: a client's
// identifier then falls back to its executable's name. (Flatpak ids such as org.mozilla.firefox already
// match the roots.) Both a root and an executable name.
constexpr std::string_view detectorExtraCallApps[] = {
    "zoom",  "teams",  "teams-for-linux", "skypeforlinux", "slack",       "discord", "telegram-desktop",
    "webex", "chrome", "chromium",        "firefox",       "firefox-esr", "brave",   "vivaldi-bin",
    "opera", "msedge",
};

// Helper processes, by bundle identifier or executable name, and the applications they belong to.
const std::map<std::string, std::string, std::less<>>& detectorKnownHelperNames() {
    static const std::map<std::string, std::string, std::less<>> names{
        {"HdxRtcEngine", "Citrix Workspace"},
        {"com.citrix.HdxRtcEngine", "Citrix Workspace"},
        {"com.microsoft.teams2.helper", "Microsoft Teams"},
        {"Microsoft Teams WebView", "Microsoft Teams"},
        {"us.zoom.xos", "Zoom"},
        {"com.tinyspeck.slackmacgap.helper", "Slack"},
        {"com.google.Chrome.helper", "Google Chrome"},
        {"Discord Helper", "Discord"},
    };
    return names;
}

const std::vector<std::string>& detectorCallAppRootsLowercased() {
    static const std::vector<std::string> roots = [] {
        std::vector<std::string> lowered;
        for (std::string_view root : detectorCallAppRoots) {
            lowered.push_back(platform::lowercased(root));
        }
        for (std::string_view name : detectorExtraCallApps) {
            lowered.push_back(platform::lowercased(name));
        }
        return lowered;
    }();
    return roots;
}

// The helper names without a dot, which are executables (the dotted ones are bundle identifiers and
// serve for names only), and the extra names.
const std::set<std::string, std::less<>>& detectorCallAppExecutablesLowercased() {
    static const std::set<std::string, std::less<>> executables = [] {
        std::set<std::string, std::less<>> lowered;
        for (const auto& [key, name] : detectorKnownHelperNames()) {
            if (key.find('.') == std::string::npos) {
                lowered.insert(platform::lowercased(key));
            }
        }
        for (std::string_view name : detectorExtraCallApps) {
            lowered.insert(platform::lowercased(name));
        }
        return lowered;
    }();
    return executables;
}

// The application that `bundleID` is, or extends with a dotted suffix (exact case), preferring one of
// `policy` when given; the shortest identifier wins, the first listed among equals.
const platform::RunningApplication*
detectorOwningApplication(const std::string& bundleID, const std::vector<platform::RunningApplication>& apps,
                          std::optional<platform::ActivationPolicy> policy) {
    const platform::RunningApplication* best = nullptr;
    for (const platform::RunningApplication& app : apps) {
        if (!app.bundleID || (policy && app.activationPolicy != *policy)) {
            continue;
        }
        const std::string& root = *app.bundleID;
        const bool owns = bundleID == root || (bundleID.size() > root.size() && bundleID.starts_with(root) &&
                                               bundleID[root.size()] == '.');
        if (owns && (!best || root.size() < best->bundleID->size())) {
            best = &app;
        }
    }
    return best;
}

} // namespace

bool CallApps::isCallApp(const std::optional<std::string>& bundleID,
                         const std::optional<std::string>& executable) {
    if (bundleID) {
        const std::string lowered = platform::lowercased(*bundleID);
        for (const std::string& root : detectorCallAppRootsLowercased()) {
            if (lowered == root ||
                (lowered.size() > root.size() && lowered.starts_with(root) && lowered[root.size()] == '.')) {
                return true;
            }
        }
    }
    return executable && detectorCallAppExecutablesLowercased().contains(platform::lowercased(*executable));
}

std::string CallApps::friendlyName(const std::optional<std::string>& bundleID,
                                   const std::optional<std::string>& executable, std::int32_t pid,
                                   const std::vector<platform::RunningApplication>& runningApps) {
    const auto& helpers = detectorKnownHelperNames();
    if (bundleID) {
        if (const auto helper = helpers.find(*bundleID); helper != helpers.end()) {
            return helper->second;
        }
    }
    if (executable) {
        if (const auto helper = helpers.find(*executable); helper != helpers.end()) {
            return helper->second;
        }
    }
    if (!bundleID) {
        return "pid " + std::to_string(pid);
    }
    const platform::RunningApplication* owner =
        detectorOwningApplication(*bundleID, runningApps, platform::ActivationPolicy::regular);
    if (!owner) {
        owner = detectorOwningApplication(*bundleID, runningApps, std::nullopt);
    }
    return owner ? owner->localizedName.value_or(std::string()) : *bundleID;
}

} // namespace tamsel
