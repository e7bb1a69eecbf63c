// Which programs count as call applications, and what they are called.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "Core/Meetings/Detection/MeetingDetector.h"

namespace tamsel {
namespace {

using platform::ActivationPolicy;
using platform::RunningApplication;

// The bundle identifier stays optional because a running application may have none, as the
// "Nameless" one in the twins below.
RunningApplication app(std::optional<std::string> bundleID, std::string name, ActivationPolicy policy) {
    RunningApplication application;
    application.bundleID = std::move(bundleID);
    application.localizedName = std::move(name);
    application.activationPolicy = policy;
    return application;
}

// One match is enough: "com.example.recorder" is no call application's root, yet the executable
// "Zoom" makes the row true. Near misses stand beside the matches: "us.zoom" and "us.zoom.xos"
// pass, while "us.zoomx" fails because the character after the root is not a dot.
TEST(MeetingDetectorNamesTest, CallAppsAreKnownByBundleRootOrExecutable) {
    struct CallAppCase {
        std::optional<std::string> bundleID;
        std::optional<std::string> executable;
        bool callApp;
    };
    const CallAppCase cases[] = {
        {"COM.APPLE.FACETIME", std::nullopt, true}, // roots ignore letter case
        {"us.zoom.xos", std::nullopt, true},
        {"us.zoom", std::nullopt, true},
        {"us.zoomx", std::nullopt, false}, // a root continues with a dot only
        {"com.google.Chrome.helper.renderer", std::nullopt, true},
        {"org.mozilla.firefox", std::nullopt, true}, // the Flatpak id too
        {"firefox-esr", std::nullopt, true},         // Linux names, as roots
        {"teams-for-linux.bin", std::nullopt, true},
        {"com.example.notes", "notes", false},
        {std::nullopt, "discord helper", true}, // executables compare lowercased
        {std::nullopt, "HdxRtcEngine", true},
        {std::nullopt, "skypeforlinux", true}, // and as executables
        {std::nullopt, "us.zoom.xos", false},  // dotted helper keys are bundle identifiers only
        {"com.example.recorder", "Zoom", true},
        {"", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const CallAppCase& item : cases) {
        // All rows share this line, so the streamed pair is what tells which row failed.
        EXPECT_EQ(MeetingDetector::isCallApp(item.bundleID, item.executable), item.callApp)
            << item.bundleID.value_or("(none)") << " / " << item.executable.value_or("(none)");
    }
}

// The rows walk down the fallbacks of friendlyName: a known helper gives its fixed name, then a
// running application whose identifier is a dotted parent lends its own, then the bundle
// identifier is shown as it is, and with none of these the process id remains.
TEST(MeetingDetectorNamesTest, FriendlyNamesComeFromHelpersThenRunningApplications) {
    const std::vector<RunningApplication> chrome{
        app("com.google.Chrome", "Google Chrome", ActivationPolicy::regular)};
    // Both identifiers are dotted parents of "com.x.app.helper". Length alone would choose
    // "com.x", so the expected "X" shows that the activation policy is weighed first.
    const std::vector<RunningApplication> agentAndApp{app("com.x", "X Agent", ActivationPolicy::prohibited),
                                                      app("com.x.app", "X", ActivationPolicy::regular)};
    // With no regular application the shorter identifier wins: "com.x" beats "com.x.app" although
    // it is listed second.
    const std::vector<RunningApplication> noRegular{app("com.x.app", "X App", ActivationPolicy::accessory),
                                                    app("com.x", "X Agent", ActivationPolicy::prohibited)};
    // Equal identifier and equal policy leave only the order of the list, so "First" is expected.
    // The third entry has no identifier and must be passed over.
    const std::vector<RunningApplication> twins{app("com.a.b", "First", ActivationPolicy::regular),
                                                app("com.a.b", "Second", ActivationPolicy::regular),
                                                app(std::nullopt, "Nameless", ActivationPolicy::regular)};
    struct NameCase {
        std::optional<std::string> bundleID;
        std::optional<std::string> executable;
        std::vector<RunningApplication> apps;
        std::string name;
    };
    const NameCase cases[] = {
        {"us.zoom.xos", std::nullopt, {}, "Zoom"},
        {std::nullopt, "Discord Helper", {}, "Discord"},
        {std::nullopt, "discord helper", {}, "pid 7"}, // helper keys compare exactly
        {"com.google.Chrome.helper.renderer", std::nullopt, chrome, "Google Chrome"},
        {"com.google.chrome.helper.renderer", std::nullopt, chrome, "com.google.chrome.helper.renderer"},
        {"com.google.Chromex", std::nullopt, chrome, "com.google.Chromex"},
        {"com.x.app.helper", std::nullopt, agentAndApp, "X"}, // regular before shorter
        {"com.x.app.helper", std::nullopt, noRegular, "X Agent"},
        {"com.a.b.c", std::nullopt, twins, "First"},
        {"zoom", "zoom", {app("zoom", "Zoom", ActivationPolicy::regular)}, "Zoom"},
    };
    for (const NameCase& item : cases) {
        // The 7 is the process id, which shows only in the last fallback, as "pid 7".
        EXPECT_EQ(MeetingDetector::friendlyName(item.bundleID, item.executable, 7, item.apps), item.name)
            << item.bundleID.value_or("(none)") << " / " << item.executable.value_or("(none)");
    }
}

} // namespace
} // namespace tamsel
