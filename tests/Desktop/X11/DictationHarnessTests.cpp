// The dictation controller as the dictation-harness program on a private X server: keys typed with
// XTest, audio from a fixture file, the words pasted into the harness's own field.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "Core/Store/ControlSocket.h"
#include "Core/Store/Store.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Desktop/Delivery/DeliveryTools.h"
#include "tests/Desktop/X11/FocusedWindow.h"
#include "tests/Desktop/X11/HarnessProcess.h"
#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;

using testing::HarnessProcess;
using testing::writeTone;

// The tap lengths the harness logged, from the log files in `folder`.
std::vector<int> loggedTaps(const std::filesystem::path& folder) {
    std::vector<int> taps;
    const std::regex tap("discarded a ([0-9]+) ms tap");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream file(entry.path());
        std::stringstream contents;
        contents << file.rdbuf();
        const std::string text = contents.str();
        for (std::sregex_iterator match(text.begin(), text.end(), tap), end; match != end; ++match) {
            taps.push_back(std::stoi((*match)[1].str()));
        }
    }
    return taps;
}

// A quit while the accessibility thread still waits on the accessibility bus, here for a launcher still
// starting up to switch the session's accessibility on: the thread's work and its log line end before the
// program does, which ends with its own status, round after round.
TEST(DictationHarnessTest, AQuitDuringAnAccessibilityReadEndsWithTheProgramsOwnStatus) {
    // The accessibility bus is the test's own stand-in.
    std::unique_ptr<testing::PrivateDesktop> desktop;
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.accessibilityBus = false, .entered = true});
    testing::TemporaryDirectory folder;
    // Speech fails at once on it, and the harness quits.
    const std::filesystem::path pins = folder.path() / "pins.json";
    std::ofstream(pins) << "not a list of pins";
    testing::ScopedEnvironment environment;
    environment.set("TAMSEL_MODEL_PINS", pins.string());
    environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    constexpr int rounds = 5;
    int crashed = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        testing::PipedProcess accessibilityBus({"/usr/bin/python3", SLOW_ACCESSIBILITY_BUS, "0.6"});
        ASSERT_EQ(accessibilityBus.line(10s), "ready");
        HarnessProcess harness({"--real-speech"});
        ASSERT_EQ(accessibilityBus.line(10s), "switching");
        const int status = harness.status();
        if (status != 1) {
            ++crashed;
        }
        // The switch was still under way when the harness had given up on speech.
        EXPECT_EQ(accessibilityBus.line(10s), "switched");
    }
    EXPECT_EQ(crashed, 0) << "of " << rounds;
}

TEST(DictationHarnessTest, AHoldPastesTheWordsIntoTheFieldAndATapStoresNothing) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    testing::IsolatedHome home;
    const std::filesystem::path tone = home.home() / "tone.wav";
    writeTone(tone, 3);
    home.environment().set("TAMSEL_MIC_FIXTURE", tone.string());
    std::string whyNot;
    // Only its XTest connection is used: the harness's field takes the focus from it.
    const auto keyboard = testing::FocusedWindow::open(whyNot);
    ASSERT_NE(keyboard, nullptr) << whyNot;
    HarnessProcess harness({"--text", "um hello world", "--field", "--no-cleanup"});
    ASSERT_EQ(harness.line(60s), "ready");
    EXPECT_EQ(nlohmann::json::parse(harness.line()), nlohmann::json::parse(R"({"idle":{}})"));

    keyboard->press(testing::keys::rightCtrl);
    std::this_thread::sleep_for(2s);
    keyboard->release(testing::keys::rightCtrl);
    EXPECT_EQ(harness.nextOutcome(), nlohmann::json::parse(R"({"transcribing":{"stage":"speech"}})"));
    EXPECT_EQ(harness.nextOutcome(), nlohmann::json::parse(R"({"pasted":{"chars":11}})"));
    EXPECT_EQ(harness.nextOutcome(), nlohmann::json::parse(R"({"idle":{}})"));

    // Well short of the 300 ms a hold takes, so that a busy machine's delays do not make it one.
    keyboard->press(testing::keys::rightCtrl);
    std::this_thread::sleep_for(100ms);
    keyboard->release(testing::keys::rightCtrl);
    EXPECT_EQ(harness.nextOutcome(), nlohmann::json::parse(R"({"idle":{}})"));

    harness.closeInput();
    EXPECT_EQ(harness.line(), "field: Hello world");
    EXPECT_EQ(harness.status(), 0);

    const std::vector<int> taps = loggedTaps(home.stateHome());
    // Real time, counted from when the microphone opened: anything under the hold's 300 ms.
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_GT(taps[0], 0);
    EXPECT_LT(taps[0], 300);
    const std::vector<Dictation> rows =
        Store::readOnlyAt(ControlSocket::supportDirectoryPath()).recentDictations(10, std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rawText, "um hello world");
    EXPECT_EQ(rows[0].cleanText, "Hello world");
    EXPECT_EQ(rows[0].cleanup, CleanupOutcome::notAttempted);
    EXPECT_TRUE(rows[0].pasteMs.has_value());
}

// The field's text can be read, so a paste that leaves it as it was is known not to have arrived.
TEST(DictationHarnessTest, APasteTheFieldDropsIsACopyLeftOnTheClipboard) {
    std::unique_ptr<testing::PrivateDesktop> desktop;
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    testing::TemporaryDirectory directory;
    const std::filesystem::path tone = directory.path() / "tone.wav";
    writeTone(tone, 3);
    testing::ScopedEnvironment environment;
    environment.set("TAMSEL_MIC_FIXTURE", tone.string());
    std::string whyNot;
    const auto keyboard = testing::FocusedWindow::open(whyNot);
    ASSERT_NE(keyboard, nullptr) << whyNot;
    HarnessProcess harness({"--text", "um hello world", "--field", "--ignore-paste", "--no-cleanup"});
    ASSERT_EQ(harness.line(60s), "ready");
    EXPECT_EQ(nlohmann::json::parse(harness.line()), nlohmann::json::parse(R"({"idle":{}})"));
    // The field is read once its window's tree is on the accessibility bus.
    ASSERT_TRUE(testing::waitUntil([] {
        const auto destination =
            nlohmann::json::parse(testing::probeDestination({"capture"}), nullptr, false);
        return destination.is_object() && destination["focus"] == "textField";
    }));

    keyboard->press(testing::keys::rightCtrl);
    std::this_thread::sleep_for(2s);
    keyboard->release(testing::keys::rightCtrl);
    EXPECT_EQ(harness.nextOutcome(), nlohmann::json::parse(R"({"transcribing":{"stage":"speech"}})"));
    EXPECT_EQ(harness.nextOutcome(), nlohmann::json::parse(R"({"copied":{"chars":11}})"));
    EXPECT_EQ(harness.nextOutcome(), nlohmann::json::parse(R"({"idle":{}})"));
    harness.closeInput();
    EXPECT_EQ(harness.line(), "field: ");
    EXPECT_EQ(harness.line(), "clipboard: Hello world");
    EXPECT_EQ(harness.status(), 0);
    const std::vector<Dictation> rows =
        Store::readOnlyAt(ControlSocket::supportDirectoryPath()).recentDictations(10, std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cleanText, "Hello world");
}

} // namespace
} // namespace tamsel
