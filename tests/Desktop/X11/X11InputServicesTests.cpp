// What the X server says about chords other clients hold and about the keyboard layout.

#include <gtest/gtest.h>

#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"
#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11KeyTap.h"
#include "Platform/Desktop/X11/X11SystemShortcuts.h"
#include "Platform/Desktop/X11/XkbKeyboardLayout.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/TemporaryDirectory.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tamsel {
namespace {

namespace keys = testing::keys;
using namespace std::chrono_literals;

// X's key codes of K and A in the server's default keymap.
constexpr int xKeycodeOfK = 45;
constexpr int xKeycodeOfA = 38;
constexpr int xKeycodeOfSpace = 65;

TEST(X11SystemShortcutsTest, AChordAnotherClientHoldsIsASystemShortcutUntilReleased) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    auto system = std::make_shared<platform::X11SystemShortcuts>();
    platform::SystemShortcuts::install(system);
    const Shortcut ctrlSuperK(keys::k, keys::ctrl | keys::super);
    EXPECT_FALSE(ctrlSuperK.isSystemShortcut());

    const auto connection = platform::X11Connection::open();
    ASSERT_NE(connection, nullptr);
    Display* other = connection->display();
    XGrabKey(other, xKeycodeOfK, ControlMask | Mod4Mask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    ASSERT_EQ(connection->sync(), 0);
    EXPECT_TRUE(ctrlSuperK.isSystemShortcut());
    EXPECT_EQ(ctrlSuperK.refusal(Shortcuts::Slot::toggle), "Ctrl+Super+K is a system shortcut.");
    // Another combination of the same key is still free.
    EXPECT_FALSE(system->isTaken({keys::k, keys::ctrl | keys::alt}));

    XUngrabKey(other, xKeycodeOfK, ControlMask | Mod4Mask, DefaultRootWindow(other));
    connection->sync();
    EXPECT_FALSE(ctrlSuperK.isSystemShortcut());
    platform::SystemShortcuts::install(nullptr);
}

TEST(X11SystemShortcutsTest, TheProcesssOwnShortcutsAreNoSystemShortcuts) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    testing::TemporaryDirectory directory;
    platform::UserDefaults defaults(directory.path() / "defaults.json");
    auto tap = std::make_shared<platform::X11KeyTap>();
    Hotkey hotkey(tap, std::make_shared<platform::X11AccessibilityTrust>(), defaults);
    hotkey.install();
    ASSERT_TRUE(tap->waitUntilSwallowing(5s));
    platform::X11SystemShortcuts system;
    EXPECT_FALSE(system.isTaken({keys::space, keys::ctrl | keys::alt}));

    // The tap does hold it: any other client's grab of it fails.
    const auto other = platform::X11Connection::open();
    ASSERT_NE(other, nullptr);
    XGrabKey(other->display(), xKeycodeOfSpace, ControlMask | Mod1Mask, DefaultRootWindow(other->display()),
             False, GrabModeAsync, GrabModeAsync);
    EXPECT_EQ(other->sync(), BadAccess);
}

TEST(XkbKeyboardLayoutTest, LabelsFollowTheServersKeymap) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    platform::KeyboardLayout::install(std::make_shared<platform::XkbKeyboardLayout>());
    EXPECT_EQ(Shortcut::keyLabel(keys::a), "A");
    EXPECT_EQ(Shortcut::keyLabel(50), "`");
    EXPECT_EQ(Shortcut::keyLabel(43), ",");
    EXPECT_EQ(Shortcut::keyLabel(36), "↩");
    // Keypad Enter types a control character: no label of the layout's, and no name either.
    EXPECT_EQ(Shortcut::keyLabel(76), "key 76");
    EXPECT_EQ(Shortcut(keys::a, keys::ctrl | keys::alt).text(), "Ctrl+Alt+A");

    const auto other = platform::X11Connection::open();
    ASSERT_NE(other, nullptr);
    KeySym q = XK_q;
    XChangeKeyboardMapping(other->display(), xKeycodeOfA, 1, &q, 1);
    other->sync();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (Shortcut::keyLabel(keys::a) != "Q" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(Shortcut::keyLabel(keys::a), "Q");
    platform::KeyboardLayout::install(nullptr);
}

} // namespace
} // namespace tamsel
