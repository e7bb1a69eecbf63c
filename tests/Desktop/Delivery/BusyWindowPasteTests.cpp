// Dictating into windows of other toolkits that are busy when the paste keys arrive: the dictation
// controller as the dictation-harness program on a private desktop with an accessibility bus, the target
// window stopped with SIGSTOP from the key release for a while. The words arrive once the window takes
// them, or stay on the clipboard as a copy; what the clipboard held before is never pasted.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Core/Store/ControlSocket.h"
#include "Core/Store/Store.h"
#include "tests/Desktop/Delivery/DeliveryTools.h"
#include "tests/Desktop/X11/HarnessProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/X11Screen.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// X's keysym of the right Control key, the hold shortcut.
constexpr unsigned long rightControlKeysym = 0xffe4;
const std::string earlierClipboard = "my precious clipboard";
const std::string dictatedWords = "Hello world";

// A window of another toolkit that prints "text: " and its field's text as JSON on every change.
struct WindowKind {
    const char* name;
    std::vector<std::string> command;
    // What its Python must import.
    testing::PythonToolkit toolkit;
};

class BusyWindowPasteTest : public ::testing::Test {
protected:
    // Dictates into the window while it is stopped for `stopped` from the key release, and checks where
    // the words went.
    void dictateIntoBusy(const WindowKind& kind, std::chrono::milliseconds stopped) {
        SCOPED_TRACE(std::string(kind.name) + " stopped for " + std::to_string(stopped.count()) + " ms");
        TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
        ASSERT_TRUE(screen.openScreen(std::getenv("DISPLAY")));
        testing::TemporaryDirectory directory;
        const std::filesystem::path tone = directory.path() / "tone.wav";
        testing::writeTone(tone, 3);
        testing::ScopedEnvironment environment;
        environment.set("TAMSEL_MIC_FIXTURE", tone.string());
        ASSERT_TRUE(testing::runToSuccess(
            {"sh", "-c", "printf %s \"$1\" | xclip -selection clipboard", "hold", earlierClipboard}));

        testing::PipedProcess window(kind.command);
        ASSERT_EQ(window.line(30s), "ready");
        // The harness reads the field at the key's press once the window's tree is on the bus.
        ASSERT_TRUE(testing::waitUntil([] {
            const auto destination = json::parse(testing::probeDestination({"capture"}), nullptr, false);
            return destination.is_object() && destination["focus"] == "textField";
        }));
        testing::HarnessProcess harness({"--text", "um hello world", "--no-cleanup"});
        ASSERT_EQ(harness.line(30s), "ready");
        ASSERT_EQ(json::parse(harness.line()), json::parse(R"({"idle":{}})"));

        screen.pressKey(rightControlKeysym);
        std::this_thread::sleep_for(1s);
        screen.releaseKey(rightControlKeysym);
        ::kill(window.processID(), SIGSTOP);
        std::this_thread::sleep_for(stopped);
        ::kill(window.processID(), SIGCONT);

        EXPECT_EQ(harness.nextOutcome(), json::parse(R"({"transcribing":{"stage":"speech"}})"));
        const json outcome = harness.nextOutcome();
        const bool copied = outcome == json::parse(R"({"copied":{"chars":11}})");
        EXPECT_TRUE(copied || outcome == json::parse(R"({"pasted":{"chars":11}})")) << outcome;

        // Every change the field went through: the words, and never the earlier clipboard.
        std::string text;
        for (auto until = std::chrono::steady_clock::now() + 15s;
             text != dictatedWords && std::chrono::steady_clock::now() < until;) {
            const std::string line = window.line(1s);
            if (line.rfind("text: ", 0) == 0) {
                text = json::parse(line.substr(6)).get<std::string>();
                EXPECT_EQ(text.find(earlierClipboard), std::string::npos) << text;
            }
        }
        EXPECT_EQ(text, dictatedWords);
        // Taken, the paste gives the earlierClipboard contents back; left as a copy, the words stay.
        const std::string expected = copied ? dictatedWords : earlierClipboard;
        EXPECT_TRUE(testing::waitUntil([&] { return screen.clipboard() == expected; })) << screen.clipboard();

        harness.closeInput();
        EXPECT_EQ(harness.status(), 0);
        const std::vector<Dictation> rows =
            Store::readOnlyAt(ControlSocket::supportDirectoryPath()).recentDictations(10, std::nullopt);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].cleanText, dictatedWords);
    }

    void dictateIntoBusy(const WindowKind& kind) {
        TAMSEL_REQUIRE_PYTHON_TOOLKITS(kind.toolkit);
        if (!testing::programInstalled("xclip")) {
            GTEST_SKIP() << "xclip is not installed";
        }
        for (const auto stopped : {300ms, 1500ms}) {
            dictateIntoBusy(kind, stopped);
            // Its programs have ended; a fresh desktop for the next.
            screen.closeScreen();
            desktop.reset();
            if (HasFatalFailure() || IsSkipped()) {
                return;
            }
        }
    }

    void TearDown() override { screen.closeScreen(); }

    std::unique_ptr<testing::PrivateDesktop> desktop;
    testing::X11Screen screen;
};

TEST_F(BusyWindowPasteTest, ABusyGtkTextViewGetsTheWordsAndNeverTheEarlierClipboard) {
    dictateIntoBusy({"GTK 3 text view", {GTK_TEXT_WINDOW}, testing::PythonToolkit::gtk3});
}

TEST_F(BusyWindowPasteTest, ABusyGtk4TextViewGetsTheWordsAndNeverTheEarlierClipboard) {
    dictateIntoBusy({"GTK 4 text view", {GTK4_TEXT_WINDOW}, testing::PythonToolkit::gtk4});
}

TEST_F(BusyWindowPasteTest, ABusyQt5FieldGetsTheWordsAndNeverTheEarlierClipboard) {
    dictateIntoBusy({"Qt 5 field", {QT5_TEXT_WINDOW}, testing::PythonToolkit::qt5});
}

} // namespace
} // namespace tamsel
