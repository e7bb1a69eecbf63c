// The destination reader against the windows of other toolkits (GTK 3 and GTK 4 text views, Qt 5 and Qt 6
// fields)
// and a hung application, on a private X server, session bus and accessibility bus. Each read runs in
// destination-probe on a thread of its own while the probe's main thread runs Qt's event loop and
// paints, as in the app.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The reader gives up on a read after half a second; the rest is room for a busy machine.
constexpr std::int64_t readPatienceMilliseconds = 1000;
// The painting thread's timer ticks every 4 ms, and the thread keeps a frame (16 ms) as long as nothing
// but its own work holds it up. A loop that dispatches the reader's connection freezes with it, for
// ever. The bound leaves room for a shared machine under heavy load, whose X server alone can keep a
// painting thread waiting for hundreds of milliseconds; the longest stall is recorded.
constexpr std::int64_t stallBoundMilliseconds = 1000;

bool accessibilityIsEnabled() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus != nullptr && testing::AccessibilityBus::switchedOn(bus);
}

class ToolkitWindowReadTest : public ::testing::Test {
protected:
    // Starts a window and waits for its "ready".
    ::testing::AssertionResult open(std::unique_ptr<testing::PipedProcess>& window,
                                    const std::vector<std::string>& command) {
        window = std::make_unique<testing::PipedProcess>(command);
        if (const std::string line = window->line(30s); line != "ready") {
            return ::testing::AssertionFailure() << command.front() << " said " << line;
        }
        return ::testing::AssertionSuccess();
    }

    // One read through the probe: its destination, each read bounded and the painting never stalled.
    json read() {
        if (!probe_) {
            probe_ = std::make_unique<testing::PipedProcess>(
                std::vector<std::string>{DESTINATION_PROBE, "read-while-painting"});
        }
        probe_->writeLine("read");
        const json result = json::parse(probe_->line(30s), nullptr, false);
        if (!result.is_object()) {
            ADD_FAILURE() << "the read never ended";
            return json();
        }
        EXPECT_LT(result["readMilliseconds"].get<std::int64_t>(), readPatienceMilliseconds) << result;
        // The probe's first read may meet Qt switching on the probe's own accessibility on its main
        // thread, once the reader has switched the session's on.
        if (reads_ > 0) {
            const auto stall = result["longestStallMilliseconds"].get<std::int64_t>();
            EXPECT_LT(stall, stallBoundMilliseconds) << result;
            longestStall_ = std::max(longestStall_, stall);
        }
        ++reads_;
        readTimes_.push_back(result["readMilliseconds"].get<std::int64_t>());
        return result["destination"];
    }

    // Reads until the focused field holds `text` before the caret: a new window registers on the bus a
    // moment after it shows, and focus events arrive a moment after the focus moved.
    json readUntilText(const std::string& text) {
        json destination;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        do {
            destination = read();
        } while (destination.value("textBeforeCursor", json()) != text && !HasFailure() &&
                 std::chrono::steady_clock::now() < deadline);
        return destination;
    }

    // The median read time so far and the longest stall, for the record.
    void recordReadTimes() {
        std::vector<std::int64_t> times = readTimes_;
        std::sort(times.begin(), times.end());
        if (!times.empty()) {
            RecordProperty("medianReadMilliseconds", static_cast<int>(times[times.size() / 2]));
        }
        RecordProperty("longestStallMilliseconds", static_cast<int>(longestStall_));
    }

    std::unique_ptr<testing::PrivateDesktop> desktop;
    std::unique_ptr<testing::PipedProcess> probe_;
    std::vector<std::int64_t> readTimes_;
    int reads_ = 0;
    std::int64_t longestStall_ = 0;
};

// GTK 3 through ATK, GTK 4 speaking AT-SPI itself (which says showing of its windows alone).
TEST_F(ToolkitWindowReadTest, AGtkTextViewIsReadAsFocusMovesWhileThePaintingThreadKeepsItsFrames) {
    struct GtkWindowKind {
        const char* version;
        testing::PythonToolkit toolkit;
        const char* script;
        const char* bundleID;
    };
    const std::vector<GtkWindowKind> kinds{
        {"3.0", testing::PythonToolkit::gtk3, GTK_TEXT_WINDOW, "Gtk-text-window.py"},
        {"4.0", testing::PythonToolkit::gtk4, GTK4_TEXT_WINDOW, "org.tamsel.Gtk4TextWindow"},
    };
    for (const GtkWindowKind& kind : kinds) {
        SCOPED_TRACE(std::string("GTK ") + kind.version);
        TAMSEL_REQUIRE_PYTHON_TOOLKITS(kind.toolkit);
        TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
        std::unique_ptr<testing::PipedProcess> window;
        ASSERT_TRUE(open(window, {kind.script, "--text", "First line\nHello GTK", "--second", "entry"}));
        json destination = readUntilText("First line\nHello GTK");
        EXPECT_EQ(destination["focus"], "textField");
        EXPECT_EQ(destination["bundleID"], kind.bundleID);
        readTimes_.clear();
        for (int move = 0; move < 20 && !HasFailure(); ++move) {
            const bool toEntry = move % 2 == 0;
            window->writeLine(toEntry ? "focus-second" : "focus-first");
            ASSERT_EQ(window->line(), "focused");
            destination = readUntilText(toEntry ? "entry" : "First line\nHello GTK");
            EXPECT_EQ(destination["textBeforeCursor"], toEntry ? "entry" : "First line\nHello GTK");
            EXPECT_EQ(destination["focus"], "textField");
        }
        EXPECT_GE(readTimes_.size(), 20u);
        recordReadTimes();
        // A fresh desktop, and a fresh probe on it, for the next.
        window.reset();
        probe_.reset();
        reads_ = 0;
        desktop.reset();
    }
}

// Qt keeps its tree off the bus until the session's accessibility is on, unless the application's own
// environment says otherwise: the reader switches it on.
TEST_F(ToolkitWindowReadTest, QtFieldsStartedWithoutTheirSwitchAreReadOnceTheReaderSwitchesAccessibilityOn) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(qt5);
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    testing::ScopedEnvironment environment;
    environment.unset("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    ASSERT_FALSE(accessibilityIsEnabled());
    std::unique_ptr<testing::PipedProcess> qt5;
    ASSERT_TRUE(open(qt5, {QT5_TEXT_WINDOW, "--text", "Hello Qt 5"}));
    EXPECT_EQ(readUntilText("Hello Qt 5")["focus"], "textField");
    EXPECT_TRUE(accessibilityIsEnabled());

    std::unique_ptr<testing::PipedProcess> qt6;
    ASSERT_TRUE(open(qt6, {TEXT_FIELD_WINDOW, "--class", "Notes", "--text", "Hello Qt 6"}));
    const json destination = readUntilText("Hello Qt 6");
    EXPECT_EQ(destination["bundleID"], "Notes");
    EXPECT_EQ(destination["focus"], "textField");
}

// An application that stops answering (its main loop, and with it its accessibility, hangs) costs one
// read no more than its deadline; the reader then reads the next window as before.
TEST_F(ToolkitWindowReadTest, AHungApplicationGivesNothingWithinTheDeadlineAndTheNextWindowIsRead) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3);
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    std::unique_ptr<testing::PipedProcess> hung;
    ASSERT_TRUE(open(hung, {GTK_TEXT_WINDOW, "--text", "Hello GTK"}));
    readUntilText("Hello GTK");
    hung->writeLine("hang");
    ASSERT_EQ(hung->line(), "hanging");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const json destination = read();
        EXPECT_EQ(destination["textBeforeCursor"], json()) << destination;
        EXPECT_NE(destination["focus"], "textField") << destination;
    }

    std::unique_ptr<testing::PipedProcess> good;
    ASSERT_TRUE(open(good, {TEXT_FIELD_WINDOW, "--class", "Notes", "--text", "Hello again"}));
    const json destination = readUntilText("Hello again");
    EXPECT_EQ(destination["bundleID"], "Notes");
    EXPECT_EQ(destination["focus"], "textField");
}

} // namespace
} // namespace tamsel
