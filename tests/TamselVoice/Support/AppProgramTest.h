#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <QImage>
#include <QRect>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/X11Screen.h"

namespace tamsel::app::testing {

using tamsel::testing::waitUntil;

// Two 0xRRGGBB colours whose channels lie within `tolerance` steps of each other.
bool pixelNear(unsigned long actual, unsigned long expected, int tolerance = 4);

// The desktop app's own program as a person uses it: on a private X server and session bus, with a home
// folder of its own, read through Xlib and driven by XTest key presses and clicks (the screen's members).
// Skips the test where Xvfb or the bus daemon is not installed.
class AppProgramTest : public ::testing::Test, protected tamsel::testing::X11Screen {
protected:
    static constexpr int screenWidth = tamsel::testing::PrivateDesktop::screenWidth;
    static constexpr int screenHeight = tamsel::testing::PrivateDesktop::screenHeight;

    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return desktop_->home(); }
    // XDG_RUNTIME_DIR of the programs the test starts.
    std::filesystem::path runtime() const { return desktop_->runtime(); }
    // The private session bus, where a test's stand-in for a desktop service listens.
    const std::string& busAddress() const { return desktop_->busAddress(); }
    // The data folder of a build-tree program, where stores are filled before a launch.
    std::filesystem::path dataFolder() const;
    // The program's own log, a JSON object a line.
    std::filesystem::path logFile() const;
    // Whether the log holds an entry whose message starts with `message`.
    bool logHas(const std::string& message) const;

    // Starts the program with its folders under the test's home, and the extra variables (which win
    // over the fixture's own) and command-line arguments; its standard error goes to `errorLog()`. The
    // test may launch it more than once; every launch still running is stopped at the test's end.
    pid_t launch(const std::vector<std::string>& extraEnvironment = {},
                 const std::vector<std::string>& arguments = {});
    // Runs the program with the launches' environment and `arguments` to its end, collecting what it
    // writes; for command lines that end at once.
    tamsel::testing::ProcessResult run(const std::vector<std::string>& arguments);
    // A launch as the session's autostart makes it, with --login-item.
    pid_t launchAsLoginItem(const std::vector<std::string>& extraEnvironment = {});
    // The launch's exit status once it has ended within `patience`, 128 and the signal for a signal.
    std::optional<int> exitStatus(pid_t process,
                                  std::chrono::milliseconds patience = std::chrono::milliseconds(15000));
    std::string errorLog() const;
    // Waits up to `patience` until `area` of the screen no longer shows what `before` shows there: the
    // app has drawn what the last click or key asked for.
    bool areaChanges(const QImage& before, const QRect& area,
                     std::chrono::milliseconds patience = std::chrono::milliseconds(15000));
    // Clicks at (x, y) until `area` of the screen shows something else than it did before the click, for
    // up to `patience`: a window just shown may not take its first click yet. For clicks that may be
    // repeated, such as choosing a page.
    bool clickUntilAreaChanges(int x, int y, const QRect& area,
                               std::chrono::milliseconds patience = std::chrono::milliseconds(15000));

private:
    std::unique_ptr<tamsel::testing::PrivateDesktop> desktop_;
    std::vector<pid_t> launched_;
};

} // namespace tamsel::app::testing
