#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

#include <QImage>
#include <QRect>

#include "tests/Support/AppOnDesktop.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::app::testing {

using tamsel::testing::waitUntil;

// Two 0xRRGGBB colours whose channels lie within `tolerance` steps of each other.
bool pixelNear(unsigned long actual, unsigned long expected, int tolerance = 4);

// The desktop app's own program as a person uses it, on a private X11 desktop whose session has no
// accessibility bus until a test starts one; no model download reaches the network.
class AppProgramTest : public tamsel::testing::AppOnDesktop {
protected:
    static constexpr int screenWidth =
        tamsel::testing::PrivateDesktop::screenWidth(tamsel::testing::PrivateDesktop::Session::x11);
    static constexpr int screenHeight =
        tamsel::testing::PrivateDesktop::screenHeight(tamsel::testing::PrivateDesktop::Session::x11);

    tamsel::testing::PrivateDesktop::Options desktopOptions() const override {
        return {.accessibilityBus = false};
    }

    // Starts the program with the extra variables (which win over the fixture's own) and command-line
    // arguments; see launchApp.
    pid_t launch(const std::vector<std::string>& extraEnvironment = {},
                 const std::vector<std::string>& arguments = {});
    // Runs the program with the launches' environment and `arguments` to its end, collecting what it
    // writes; for command lines that end at once.
    tamsel::testing::ProcessResult run(const std::vector<std::string>& arguments);
    // A launch as the session's autostart makes it, with --login-item.
    pid_t launchAsLoginItem(const std::vector<std::string>& extraEnvironment = {});
    // Waits up to `patience` until `area` of the screen no longer shows what `before` shows there: the
    // app has drawn what the last click or key asked for.
    bool areaChanges(const QImage& before, const QRect& area,
                     std::chrono::milliseconds patience = std::chrono::milliseconds(15000));
    // Clicks at (x, y) until `area` of the screen shows something else than it did before the click, for
    // up to `patience`: a window just shown may not take its first click yet. For clicks that may be
    // repeated, such as choosing a page.
    bool clickUntilAreaChanges(int x, int y, const QRect& area,
                               std::chrono::milliseconds patience = std::chrono::milliseconds(15000));
};

} // namespace tamsel::app::testing
