/*
 * Prepares the app's surroundings on top of AppOnDesktop and watches the app from outside: through
 * its accessible tree, its WAV files, its store opened read-only and the lines a second window
 * prints. The helpers that look for elements need app_ to hold the running app, and
 * waitForWindowText needs window_ to be set.
 */
#include "tests/EndToEnd/AccessibleApp.h"

#include <nlohmann/json.hpp>

#include "tests/EndToEnd/ShownElements.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void AccessibleApp::SetUp() {
    AppOnDesktop::SetUp();
    // A skip or fatal failure in the base only returns from the base's SetUp, so it is checked
    // here before desktop_ is dereferenced.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // This process reads the app's accessible tree on the same buses.
    environment_.set("DBUS_SESSION_BUS_ADDRESS", desktop_->busAddress());
    environment_.unset("AT_SPI_BUS_ADDRESS");
    writeFile(defaultsFile(), R"({"vesk.cleanupDictation": false, "vesk.meetingNotes": false})");
}

void AccessibleApp::TearDown() {
    // This class declares its own window_, which hides the base's; the base's TearDown does not
    // reset this one.
    window_.reset();
    AppOnDesktop::TearDown();
}

bool AccessibleApp::appShows(const std::string& text, std::chrono::milliseconds patience) {
    return waitUntil([&] { return shownElement(app_, text).has_value(); }, patience);
}

bool AccessibleApp::clickOn(const std::string& text) {
    std::optional<ShownElement> element;
    // Each poll overwrites element, so the click uses the position from the poll that found it
    // enabled.
    if (!waitUntil([&] { return (element = shownElement(app_, text)).has_value() && element->enabled; })) {
        return false;
    }
    click(element->x + element->width / 2, element->y + element->height / 2);
    return true;
}

std::int64_t AccessibleApp::framesIn(const fs::path& wav) {
    std::error_code error;
    const auto size = fs::file_size(wav, error);
    // Takes off the 44-byte header and counts two bytes a sample: 32044 bytes give 16000. A
    // missing file or an incomplete header counts as 0.
    return error || size < 44 ? 0 : static_cast<std::int64_t>((size - 44) / 2);
}

std::optional<Store::WholeMeeting> AccessibleApp::storedMeeting(std::optional<Meeting::State> state) const {
    try {
        const Store store = Store::readOnlyAt(dataFolder());
        const std::vector<Meeting> meetings = store.meetings(
            state ? std::vector<Meeting::State>{*state}
                  : std::vector<Meeting::State>{Meeting::State::recording, Meeting::State::processing,
                                                Meeting::State::ready, Meeting::State::failed});
        return meetings.empty() ? std::nullopt : store.meeting(meetings.front().id);
    } catch (const std::exception&) {
        // A store that cannot be opened or read counts as no meeting, so a test can poll before
        // the app has created it.
        return std::nullopt;
    }
}

std::string AccessibleApp::waitForWindowText(const std::string& label, const std::string& text) {
    std::string last;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (last != text && std::chrono::steady_clock::now() < deadline) {
        const std::string line = window_->line(1s);
        if (line.starts_with(label)) {
            last = nlohmann::json::parse(line.substr(label.size())).get<std::string>();
        }
    }
    return last;
}

} // namespace tamsel::testing
