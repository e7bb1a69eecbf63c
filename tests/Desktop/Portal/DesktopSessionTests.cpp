// Which back ends a session gets: the setting first, then what the environment says.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Desktop/Portal/DesktopSession.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

struct DesktopSessionCase {
    const char* name;
    const char* setting;
    const char* waylandDisplay;
    const char* sessionType;
    DesktopSession expected;
};

const DesktopSessionCase desktopSessionCases[] = {
    {"nothing set is X11", nullptr, nullptr, nullptr, DesktopSession::x11},
    {"a Wayland display", nullptr, "wayland-0", nullptr, DesktopSession::wayland},
    {"an empty Wayland display", nullptr, "", "x11", DesktopSession::x11},
    {"the session type", nullptr, nullptr, "wayland", DesktopSession::wayland},
    {"an X11 session type", nullptr, nullptr, "x11", DesktopSession::x11},
    {"the setting forces X11", "x11", "wayland-0", "wayland", DesktopSession::x11},
    {"the setting forces Wayland", "wayland", nullptr, "x11", DesktopSession::wayland},
    {"an unknown setting counts as unset", "mir", "wayland-0", nullptr, DesktopSession::wayland},
};

TEST(DesktopSessionTest, TheSettingThenTheEnvironmentDecide) {
    for (const DesktopSessionCase& entry : desktopSessionCases) {
        SCOPED_TRACE(entry.name);
        tamsel::testing::TemporaryDirectory directory;
        UserDefaults defaults(directory.path() / "defaults.json");
        if (entry.setting) {
            defaults.set(desktopSessionKey, entry.setting);
        }
        tamsel::testing::ScopedEnvironment environment;
        for (const auto& [variable, value] : {std::pair{"WAYLAND_DISPLAY", entry.waylandDisplay},
                                              std::pair{"XDG_SESSION_TYPE", entry.sessionType}}) {
            if (value) {
                environment.set(variable, value);
            } else {
                environment.unset(variable);
            }
        }
        EXPECT_EQ(detectDesktopSession(defaults), entry.expected);
    }
}

TEST(DesktopSessionTest, TheChoiceIsLoggedOnce) {
    const struct {
        const char* setting;
        DesktopSession expected;
        const char* logged;
    } cases[] = {
        {"wayland", DesktopSession::wayland,
         "desktop session: wayland, through the desktop portals (set in the settings)"},
        {nullptr, DesktopSession::x11, "desktop session: x11"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.logged);
        tamsel::testing::TemporaryDirectory directory;
        UserDefaults defaults(directory.path() / "defaults.json");
        if (entry.setting) {
            defaults.set(desktopSessionKey, entry.setting);
        }
        tamsel::testing::ScopedEnvironment environment;
        environment.unset("WAYLAND_DISPLAY");
        environment.unset("XDG_SESSION_TYPE");
        LogCapture capture;
        EXPECT_EQ(chooseDesktopSession(defaults), entry.expected);
        // Only the choice is logged, not every look at the session.
        EXPECT_EQ(detectDesktopSession(defaults), entry.expected);
        EXPECT_EQ(capture.messages(), std::vector<std::string>{entry.logged});
    }
}

} // namespace
} // namespace platform
