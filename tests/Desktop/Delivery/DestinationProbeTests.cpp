// The destination reader and the paster as the destination-probe program, against a Qt Widgets window on
// a private X server, session bus and accessibility bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Desktop/Delivery/DeliveryTools.h"
#include "tests/Desktop/X11/FocusedWindow.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/StartOrSkip.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The destination once the window's tree is on the bus: a new window registers a moment after it shows.
json capturedField() {
    json destination;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        destination = json::parse(testing::probeDestination({"capture"}), nullptr, false);
        if (destination.is_object() && destination["focus"] == "textField") {
            break;
        }
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return destination;
}

// What the window says the clipboard holds.
json clipboardOf(testing::PipedProcess& window) {
    window.writeLine("clipboard");
    const std::string line = window.line();
    const std::string prefix = "clipboard: ";
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    return json::parse(line.substr(std::min(line.size(), prefix.size())), nullptr, false);
}

bool offers(const json& clipboard, const std::string& format) {
    const json& formats = clipboard["formats"];
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Starts a paste or copy and waits until it is delivered; the probe keeps serving the clipboard.
std::unique_ptr<testing::PipedProcess> deliver(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{DESTINATION_PROBE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto probe = std::make_unique<testing::PipedProcess>(command);
    EXPECT_EQ(probe->line(), "delivered");
    return probe;
}

class DestinationProbeTest : public ::testing::Test {
protected:
    ::testing::AssertionResult openWindow(const std::vector<std::string>& options) {
        std::string whyNot;
        window = testing::openTextFieldWindow(options, whyNot);
        if (!window) {
            return ::testing::AssertionFailure() << whyNot;
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<testing::PrivateDesktop> desktop;
    std::unique_ptr<testing::PipedProcess> window;
};

TEST_F(DestinationProbeTest, ReadsTheFocusedFieldAndTheWindowText) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(openWindow({"--class", "Notes", "--text", "Hello world"}));
    const json destination = capturedField();
    EXPECT_EQ(destination,
              json::parse(
                  R"({"bundleID":"Notes","domain":null,"textBeforeCursor":"Hello world","hasSelection":false,
                             "retainFinalPeriod":false,"focus":"textField","windowText":null})"));
    // The walk is bounded in time, so on a busy machine one read may stop short of the label.
    std::string windowText;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        windowText = testing::probeDestination({"window-text"});
    } while (windowText != R"("Earlier message 1\nHello world")" &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(windowText, R"("Earlier message 1\nHello world")");
}

TEST_F(DestinationProbeTest, CountsCaretOffsetsInUtf16Units) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(openWindow({"--text", "a\U0001F600b"}));
    // The caret after three code points stands four UTF-16 units in: the range before it is whole.
    EXPECT_EQ(capturedField()["textBeforeCursor"], "a\U0001F600b");
}

TEST_F(DestinationProbeTest, FollowsTheFocusWhereSearchingTheTreeTakesTooLong) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(openWindow({"--labels", "600", "--text", "first", "--second", "second"}));
    testing::PipedProcess probe({DESTINATION_PROBE, "watch"});
    // Too many labels stand before the field for a search within the time-out.
    EXPECT_EQ(json::parse(probe.line())["focus"], "unknown");
    window->writeLine("focus-second");
    ASSERT_EQ(window->line(), "focused");
    json destination;
    for (int attempt = 0; attempt < 50 && destination["focus"] != "textField"; ++attempt) {
        probe.writeLine("again");
        destination = json::parse(probe.line());
    }
    EXPECT_EQ(destination["focus"], "textField");
    EXPECT_EQ(destination["textBeforeCursor"], "second");
}

// Wayland tells no program which window is active: the accessibility bus does.
TEST_F(DestinationProbeTest, TheFrontmostApplicationIsTheOneWithTheActiveFrame) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(openWindow({"--text", "Hello"}));
    capturedField();
    const json frontmost = json::parse(testing::probeDestination({"frontmost"}), nullptr, false);
    ASSERT_TRUE(frontmost.is_object()) << frontmost;
    EXPECT_EQ(frontmost["bundleID"], "text-field-window");
    EXPECT_TRUE(frontmost["executablePath"].get<std::string>().ends_with("/text-field-window")) << frontmost;
}

TEST_F(DestinationProbeTest, APasswordFieldGivesNoWindowText) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(openWindow({"--password", "--text", "hunter2"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(testing::probeDestination({"window-text"}), "null");
}

TEST_F(DestinationProbeTest, PasteTypesTheTextAndPutsTheEarlierClipboardBack) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(openWindow({"--text", "Hello "}));
    window->writeLine("copy-rich");
    ASSERT_EQ(window->line(), "copied");
    const auto probe = deliver({"paste", "hi"});
    EXPECT_EQ(window->line(), R"(text: "Hello hi")");
    std::this_thread::sleep_for(500ms);
    const json clipboard = clipboardOf(*window);
    EXPECT_EQ(clipboard["text"], "earlier");
    EXPECT_TRUE(offers(clipboard, "image/png")) << clipboard.dump();
}

TEST_F(DestinationProbeTest, WhatIsCopiedMeanwhileStays) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(openWindow({}));
    window->writeLine("copy-rich");
    ASSERT_EQ(window->line(), "copied");
    const auto probe = deliver({"paste", "hi"});
    // Copy only once the paste has landed, or the window could paste what it copied itself.
    ASSERT_EQ(window->line(), R"(text: "hi")");
    window->writeLine("copy mine");
    ASSERT_EQ(window->line(), "copied");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(clipboardOf(*window)["text"], "mine");
}

TEST_F(DestinationProbeTest, AnEmptyClipboardStaysEmptyAndKeepingLeavesOnlyTheText) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    ASSERT_TRUE(openWindow({}));
    {
        const auto probe = deliver({"paste", "hi"});
        EXPECT_EQ(window->line(), R"(text: "hi")");
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(clipboardOf(*window), json::parse(R"({"formats":[],"text":null})"));
    }
    window->writeLine("copy-rich");
    ASSERT_EQ(window->line(), "copied");
    const auto probe = deliver({"paste", "kept", "--keep"});
    EXPECT_EQ(window->line(), R"(text: "hikept")");
    std::this_thread::sleep_for(500ms);
    const json clipboard = clipboardOf(*window);
    EXPECT_EQ(clipboard["text"], "kept");
    EXPECT_FALSE(offers(clipboard, "image/png")) << clipboard.dump();
    EXPECT_FALSE(offers(clipboard, "org.nspasteboard.TransientType")) << clipboard.dump();
}

TEST_F(DestinationProbeTest, WithoutAnAccessibilityBusNothingIsReadButPastingWorks) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.accessibilityBus = false, .entered = true});
    ASSERT_TRUE(openWindow({"--class", "Notes", "--text", "Hello "}));
    EXPECT_EQ(json::parse(testing::probeDestination({"capture"})),
              json::parse(R"({"bundleID":"Notes","domain":null,"textBeforeCursor":null,"hasSelection":false,
                             "retainFinalPeriod":true,"focus":"unknown","windowText":null})"));
    const auto probe = deliver({"paste", "hi"});
    EXPECT_EQ(window->line(), R"(text: "Hello hi")");
}

// The chord the window gets: the keys pressed, as virtual key codes, up to Escape; `held` is down
// meanwhile, pressed before the paste.
std::vector<std::int64_t> pasteChord(const std::string& windowClass, std::optional<std::int64_t> held = {}) {
    std::string whyNot;
    const auto window = testing::FocusedWindow::open(whyNot, windowClass);
    EXPECT_NE(window, nullptr) << whyNot;
    if (!window) {
        return {};
    }
    if (held) {
        window->press(*held);
    }
    deliver({"paste", "ls", "--keep"});
    if (held) {
        window->release(*held);
    }
    window->chord({testing::keys::escape});
    return window->pressesUntil(testing::keys::escape);
}

TEST_F(DestinationProbeTest, TerminalsGetTheirPasteChordAndTheChordUsesTheLayoutsVKey) {
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.accessibilityBus = false, .entered = true});
    using namespace testing::keys;
    EXPECT_EQ(pasteChord("xfce4-terminal"), (std::vector<std::int64_t>{leftCtrl, leftShift, 9, escape}));
    EXPECT_EQ(pasteChord("xterm"), (std::vector<std::int64_t>{leftShift, insert, escape}));
    EXPECT_EQ(pasteChord("gedit"), (std::vector<std::int64_t>{leftCtrl, 9, escape}));
    // A held Alt is lifted for the chord and pressed again after it.
    EXPECT_EQ(pasteChord("gedit", leftAlt),
              (std::vector<std::int64_t>{leftAlt, leftCtrl, 9, leftAlt, escape}));
    // Dvorak types "v" with the key where QWERTY has ".".
    ASSERT_TRUE(testing::runToSuccess({"setxkbmap", "-layout", "us", "-variant", "dvorak"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(pasteChord("gedit"), (std::vector<std::int64_t>{leftCtrl, 47, escape}));
    // A layout that types no "v" at all: the key of the US layout's "v", where applications look for it.
    ASSERT_TRUE(testing::runToSuccess({"setxkbmap", "-layout", "ru"}));
    EXPECT_EQ(pasteChord("gedit"), (std::vector<std::int64_t>{leftCtrl, 9, escape}));
}

} // namespace
} // namespace tamsel
