#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Core/Model/Dictation.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/X11Screen.h"

namespace tamsel::testing {

// The desktop app's program (or a build of it for the tests) on a private desktop of the test's own, with a
// home folder of its own: on X11 read and driven through Xlib and XTest (the screen's members), on Wayland
// through what the compositor gives. Skips the test where one of the desktop's programs is not installed.
// Every launch still running is stopped at the test's end.
class AppOnDesktop : public ::testing::Test, protected X11Screen {
protected:
    static constexpr const char* appIdentifier = "com.tamselvoice.app.dev";

    // The desktop to stand on: X11 with its accessibility bus unless the fixture says otherwise (a fixture
    // of several desktops takes the session from its parameter).
    virtual PrivateDesktop::Options desktopOptions() const { return {}; }

    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return desktop_->home(); }
    // XDG_RUNTIME_DIR of the programs the test starts.
    std::filesystem::path runtime() const { return desktop_->runtime(); }
    // The private session bus, where a test's stand-in for a desktop service listens.
    const std::string& busAddress() const { return desktop_->busAddress(); }
    // The app's data folder, where stores are filled before a launch.
    std::filesystem::path dataFolder() const { return home() / "data" / appIdentifier; }
    // The app's settings, written before a launch.
    std::filesystem::path defaultsFile() const {
        return home() / "config" / appIdentifier / "defaults.json";
    }
    // The app's own log, a JSON object a line.
    std::filesystem::path logFile() const { return home() / "state" / appIdentifier / "tamsel.log"; }
    // Whether the log holds an entry whose message starts with `message`.
    bool logHas(const std::string& message) const;
    // Whether the app's listening indicator shows: a window of the app's X server (Xvfb, or the
    // compositor's Xwayland, reached once the app has started it).
    bool indicatorShown();
    // What the launches wrote to their standard error.
    std::string appErrors() const;

    // A program built beside the test program.
    static std::filesystem::path builtProgram(const std::string& name);
    // Starts `program` (built beside the tests) as the app, a Qt program on the desktop's X server (Xvfb,
    // or the compositor's Xwayland), with `extraEnvironment` (which wins over the desktop's variables) and
    // `arguments`; its standard error goes to appErrors(). `app_` is the launch. A test may launch more
    // than once.
    void launchApp(const std::string& program, const std::vector<std::string>& extraEnvironment = {},
                   const std::vector<std::string>& arguments = {});
    // The launch's exit status once it has ended within `patience`, 128 and the signal for a signal.
    std::optional<int> exitStatus(pid_t process,
                                  std::chrono::milliseconds patience = std::chrono::milliseconds(15000));
    // The command-line tool on the desktop, run to its end.
    ProcessResult runTamsel(const std::vector<std::string>& arguments) const;
    // The app's dictations, newest first; none while it has no store.
    std::vector<Dictation> storedDictations() const;

    std::unique_ptr<PrivateDesktop> desktop_;
    pid_t app_ = -1;

private:
    std::vector<pid_t> launched_;
};

} // namespace tamsel::testing
