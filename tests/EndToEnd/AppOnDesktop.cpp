/*
 * Brings up a private desktop and its accessibility bus, points this process at them, and starts,
 * watches and stops the app there. SetUp goes from the desktop to the bus to the screen, since
 * each later step needs an address from the desktop. Tests then call launchApp, which fills app_,
 * the process that the element lookups search and TearDown stops. The remaining helpers read what
 * the app leaves in its home: log, recordings and store.
 */
#include "tests/EndToEnd/AppOnDesktop.h"

#include <nlohmann/json.hpp>

#include <map>

#include "Platform/Foundation/Bundle.h"
#include "tests/EndToEnd/ShownElements.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void AppOnDesktop::SetUp() {
    std::string whyNot;
    bool missingProgram = false;
    desktop_ = PrivateDesktop::start(whyNot, missingProgram);
    if (!desktop_) {
        // A program that is not installed skips the test; any other reason fails it. Both macros
        // return from SetUp at once.
        if (missingProgram) {
            GTEST_SKIP() << whyNot;
        }
        FAIL() << whyNot;
    }
    accessibility_ =
        AccessibilityBus::start(desktop_->busAddress(), home() / "at-spi.log", whyNot, missingProgram);
    if (!accessibility_) {
        if (missingProgram) {
            GTEST_SKIP() << whyNot;
        }
        FAIL() << whyNot;
    }
    // This process reads the app's accessible tree on the same buses.
    environment_.set("DBUS_SESSION_BUS_ADDRESS", desktop_->busAddress());
    // The accessibility library prefers this variable to asking the session bus, so an inherited
    // value would lead to another desktop's tree.
    environment_.unset("AT_SPI_BUS_ADDRESS");
    ASSERT_TRUE(openScreen(desktop_->display()));
    // Written before any launch, so the app finds the settings when it starts.
    writeFile(home() / "config" / appIdentifier / "defaults.json",
              R"({"vesk.cleanupDictation": false, "vesk.meetingNotes": false})");
}

void AppOnDesktop::TearDown() {
    window_.reset();
    // GoogleTest runs TearDown after a skipped or failed SetUp too, when app_ is still -1. A test
    // that has reaped the app itself sets it back to -1, so that a process id used again is not
    // stopped.
    if (app_ > 0) {
        stopProcess(app_);
    }
    closeScreen();
}

std::string AppOnDesktop::appErrors() const {
    return readFile(home() / "stderr.log");
}

bool AppOnDesktop::logHas(const std::string& message) const {
    // Searches the raw JSON text without a closing quote, which makes it a prefix match. A message
    // with quotes or backslashes must be given as the log escapes it.
    return readFile(logFile()).find("\"message\":\"" + message) != std::string::npos;
}

std::vector<std::string> AppOnDesktop::desktopEnvironment() const {
    return desktop_->environment();
}

fs::path AppOnDesktop::builtProgram(const std::string& name) {
    // Joining with an absolute name replaces the directory, so both a bare name and a full path
    // work.
    return (platform::executablePath().parent_path() / name).lexically_normal();
}

void AppOnDesktop::launchApp(const std::string& program, const std::vector<std::string>& extra) {
    SpawnOptions options;
    options.environment = desktopEnvironment();
    options.environment.insert(options.environment.end(), extra.begin(), extra.end());
    options.errorLog = home() / "stderr.log";
    app_ = spawnProcess({builtProgram(program).string()}, options);
    // A failure here returns only from launchApp; callers check HasFatalFailure() before they go
    // on.
    ASSERT_GT(app_, 0);
}

ProcessResult AppOnDesktop::runTamsel(const std::vector<std::string>& arguments) const {
    return runProcess(builtProgram(TAMSEL_EXECUTABLE), arguments, environmentChanges(desktopEnvironment()));
}

bool AppOnDesktop::appShows(const std::string& text, std::chrono::milliseconds patience) {
    return waitUntil([&] { return shownElement(app_, text).has_value(); }, patience);
}

bool AppOnDesktop::clickOn(const std::string& text) {
    std::optional<ShownElement> element;
    // Waits for an element that is both shown and enabled, since one that is still disabled would
    // not take the click.
    if (!waitUntil([&] { return (element = shownElement(app_, text)).has_value() && element->enabled; })) {
        return false;
    }
    click(element->x + element->width / 2, element->y + element->height / 2);
    return true;
}

std::int64_t AppOnDesktop::framesIn(const fs::path& wav) {
    std::error_code error;
    const auto size = fs::file_size(wav, error);
    // Goes by the file's size and not by the length in its header, so it does not depend on the
    // header being up to date. An odd last byte is dropped: 32045 bytes still give 16000 samples.
    return error || size < 44 ? 0 : static_cast<std::int64_t>((size - 44) / 2);
}

std::vector<Dictation> AppOnDesktop::storedDictations() const {
    try {
        // Asks for ten dictations at most, so the size of the result is no total count.
        return Store::readOnlyAt(dataFolder()).recentDictations(10, std::nullopt);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<Store::WholeMeeting> AppOnDesktop::storedMeeting(std::optional<Meeting::State> state) const {
    try {
        const Store store = Store::readOnlyAt(dataFolder());
        // Without a state it asks for all four listed here; a state added to Meeting would have to
        // be added here to be found.
        const std::vector<Meeting> meetings = store.meetings(
            state ? std::vector<Meeting::State>{*state}
                  : std::vector<Meeting::State>{Meeting::State::recording, Meeting::State::processing,
                                                Meeting::State::ready, Meeting::State::failed});
        return meetings.empty() ? std::nullopt : store.meeting(meetings.front().id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string AppOnDesktop::waitForWindowText(const std::string& label, const std::string& text) {
    std::string last;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (last != text && std::chrono::steady_clock::now() < deadline) {
        // Waits up to a second for each line, so the deadline is checked even when the window
        // prints nothing. Lines with another label are read and dropped; a later call will not see
        // them.
        const std::string line = window_->line(1s);
        if (line.starts_with(label)) {
            last = nlohmann::json::parse(line.substr(label.size())).get<std::string>();
        }
    }
    return last;
}

} // namespace tamsel::testing
