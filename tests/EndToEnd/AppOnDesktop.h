#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/X11Screen.h"

namespace tamsel::testing {

// The desktop app as a person meets it: on a private X server, session bus and accessibility bus, with an
// empty home whose settings switch the cloud off (no dictation clean-up, no meeting notes from the
// service), read through its accessible tree and driven by XTest keys and clicks. Skips the test where the
// desktop's programs are not installed.
class AppOnDesktop : public ::testing::Test, protected X11Screen {
protected:
    static constexpr const char* appIdentifier = "com.tamselvoice.app.dev";

    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return desktop_->home(); }
    std::filesystem::path dataFolder() const { return home() / "data" / appIdentifier; }
    std::filesystem::path logFile() const { return home() / "state" / appIdentifier / "tamsel.log"; }
    // The files the app plays as the microphone and as the call audio, where a launch names them.
    std::filesystem::path microphoneFixture() const { return home() / "mic.wav"; }
    std::filesystem::path systemFixture() const { return home() / "call.wav"; }
    std::string appErrors() const;
    // Whether the app's log holds an entry whose message starts with `message`.
    bool logHas(const std::string& message) const;

    // The variables of the private desktop, for every program the test starts on it.
    std::vector<std::string> desktopEnvironment() const;
    // A program built beside the test program.
    static std::filesystem::path builtProgram(const std::string& name);
    // Starts `program` (built beside the tests) as the app, with the desktop's variables and `extra`,
    // its standard error in appErrors(); it is stopped at the test's end.
    void launchApp(const std::string& program, const std::vector<std::string>& extra);
    // The command-line tool on the app's data, run to its end.
    ProcessResult runTamsel(const std::vector<std::string>& arguments) const;

    // Whether the app shows an element that says exactly `text`, within `patience`.
    bool appShows(const std::string& text, std::chrono::milliseconds patience = std::chrono::seconds(15));
    // Clicks the middle of the app's element that says `text` once it takes clicks; false when it shows
    // none.
    bool clickOn(const std::string& text);

    // The samples a 16-bit mono recording of the app holds so far.
    static std::int64_t framesIn(const std::filesystem::path& wav);

    std::vector<Dictation> storedDictations() const;
    // The newest meeting in `state`, or in any state.
    std::optional<Store::WholeMeeting>
    storedMeeting(std::optional<Meeting::State> state = std::nullopt) const;

    // Waits for `window_` to print the line `label` + `text` as JSON (`label` is "text: " or "entry: ");
    // the last text it printed so when it never does.
    std::string waitForWindowText(const std::string& label, const std::string& text);

    std::unique_ptr<PrivateDesktop> desktop_;
    std::unique_ptr<AccessibilityBus> accessibility_;
    ScopedEnvironment environment_;
    pid_t app_ = -1;
    // A second application's window, which takes dictations.
    std::unique_ptr<PipedProcess> window_;
};

} // namespace tamsel::testing
