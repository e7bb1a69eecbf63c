#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "tests/Support/AppOnDesktop.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel::testing {

// The desktop app as a person meets it on X11: an empty home whose settings switch the cloud off (no
// dictation clean-up, no meeting notes from the service), read through its accessible tree on the
// desktop's accessibility bus and driven by XTest keys and clicks.
class AccessibleApp : public AppOnDesktop {
protected:
    void SetUp() override;
    void TearDown() override;

    // The files the app plays as the microphone and as the call audio, where a launch names them.
    std::filesystem::path microphoneFixture() const { return home() / "mic.wav"; }
    std::filesystem::path systemFixture() const { return home() / "call.wav"; }

    // The variables of the private desktop, for every program the test starts on it.
    std::vector<std::string> desktopEnvironment() const { return desktop_->environment(); }

    // Whether the app shows an element that says exactly `text`, within `patience`.
    bool appShows(const std::string& text, std::chrono::milliseconds patience = std::chrono::seconds(15));
    // Clicks the middle of the app's element that says `text` once it takes clicks; false when it shows
    // none.
    bool clickOn(const std::string& text);

    // The samples a 16-bit mono recording of the app holds so far.
    static std::int64_t framesIn(const std::filesystem::path& wav);

    // The newest meeting in `state`, or in any state.
    std::optional<Store::WholeMeeting>
    storedMeeting(std::optional<Meeting::State> state = std::nullopt) const;

    // Waits for `window_` to print the line `label` + `text` as JSON (`label` is "text: " or "entry: ");
    // the last text it printed so when it never does.
    std::string waitForWindowText(const std::string& label, const std::string& text);

    ScopedEnvironment environment_;
    // A second application's window, which takes dictations.
    std::unique_ptr<PipedProcess> window_;
};

} // namespace tamsel::testing
