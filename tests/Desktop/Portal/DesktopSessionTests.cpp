// Which back ends a session gets: the setting first, then what the environment says.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

#include "Platform/Desktop/Portal/DesktopSession.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

// One row of the table. A null setting or variable means unset, which differs from "", a variable
// that is set but empty.
struct DesktopSessionCase {
    // Shown in the trace of a failing check, to tell which row it came from.
    const char* name;
    const char* setting;
    const char* waylandDisplay;
    const char* sessionType;
    DesktopSession expected;
    // What choosing it logs.
    const char* logged;
};

// The expected messages differ by session and by whether the setting forced it, so a right choice
// made for the wrong reason still fails.
constexpr const char* loggedX11 = "desktop session: x11";
constexpr const char* loggedWayland = "desktop session: wayland, through the desktop portals";
constexpr const char* loggedForcedX11 = "desktop session: x11 (set in the settings)";
constexpr const char* loggedForcedWayland =
    "desktop session: wayland, through the desktop portals (set in the settings)";

// The rows cover precedence as well as values. With "x11" set, "wayland-0" and "wayland" in the
// environment lose; with "mir" set, the setting is passed over and "wayland-0" decides.
const DesktopSessionCase desktopSessionCases[] = {
    {"nothing set is X11", nullptr, nullptr, nullptr, DesktopSession::x11, loggedX11},
    {"a Wayland display", nullptr, "wayland-0", nullptr, DesktopSession::wayland, loggedWayland},
    {"an empty Wayland display", nullptr, "", "x11", DesktopSession::x11, loggedX11},
    {"the session type", nullptr, nullptr, "wayland", DesktopSession::wayland, loggedWayland},
    {"an X11 session type", nullptr, nullptr, "x11", DesktopSession::x11, loggedX11},
    {"the setting forces X11", "x11", "wayland-0", "wayland", DesktopSession::x11, loggedForcedX11},
    {"the setting forces Wayland", "wayland", nullptr, "x11", DesktopSession::wayland, loggedForcedWayland},
    {"an unknown setting counts as unset", "mir", "wayland-0", nullptr, DesktopSession::wayland,
     loggedWayland},
};

// Runs `check` on a fresh settings file holding the case's setting, with the case's variables set.
void inCase(const DesktopSessionCase& entry, const std::function<void(UserDefaults&)>& check) {
    // The trace lasts until the function returns, so it also covers failures inside `check`.
    SCOPED_TRACE(entry.name);
    tamsel::testing::TemporaryDirectory directory;
    UserDefaults defaults(directory.path() / "defaults.json");
    // A null setting leaves the key out of the file altogether.
    if (entry.setting) {
        defaults.set(desktopSessionKey, entry.setting);
    }
    tamsel::testing::ScopedEnvironment environment;
    // Both variables are set or removed for every case, since a value inherited from the machine's
    // own session would otherwise decide the rows that leave it null.
    for (const auto& [variable, value] : {std::pair{"WAYLAND_DISPLAY", entry.waylandDisplay},
                                          std::pair{"XDG_SESSION_TYPE", entry.sessionType}}) {
        if (value) {
            environment.set(variable, value);
        } else {
            environment.unset(variable);
        }
    }
    // Called while the directory and the environment are still in scope; `check` must not keep the
    // reference to the defaults.
    check(defaults);
}

// Uses the detection alone, without looking at the log.
TEST(DesktopSessionTest, TheSettingThenTheEnvironmentDecide) {
    for (const DesktopSessionCase& entry : desktopSessionCases) {
        inCase(entry,
               [&](UserDefaults& defaults) { EXPECT_EQ(detectDesktopSession(defaults), entry.expected); });
    }
}

TEST(DesktopSessionTest, TheChoiceIsLoggedOnce) {
    for (const DesktopSessionCase& entry : desktopSessionCases) {
        inCase(entry, [&](UserDefaults& defaults) {
            // A new capture for each case, so messages of earlier rows are not counted.
            LogCapture capture;
            EXPECT_EQ(chooseDesktopSession(defaults), entry.expected);
            // Only the choice is logged, not every look at the session.
            EXPECT_EQ(detectDesktopSession(defaults), entry.expected);
            // Compares the whole list: a second message, from either call, fails as much as a
            // missing one.
            EXPECT_EQ(capture.messages(), std::vector<std::string>{entry.logged});
        });
    }
}

} // namespace
} // namespace platform
