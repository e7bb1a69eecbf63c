// The global shortcut tap on a real X server: keys typed with XTest into a focused window, the Hotkey's
// events, and what reached the window.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Audio/Capture/PermissionRequired.h"
#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"
#include "Platform/Desktop/X11/X11KeyTap.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Desktop/X11/FocusedWindow.h"
#include "tests/Desktop/X11/HotkeyEventLog.h"
#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
namespace flags = platform::EventFlags;
using Keys = std::vector<std::int64_t>;
using Events = std::vector<std::string>;
namespace keys = testing::keys;

// Types keys through XTest and compares two records of them: the events the Hotkey reports and the
// key events a focused window receives. SetUp opens the server and the window; startHotkey then
// builds the tap, the Hotkey and the log, so a test stores its shortcut in the defaults before
// calling it. A marker key such as `a` or `one` closes a round: once it arrives, a key typed
// earlier and still absent was held back, not late. The last tests do without the window and check
// when a server counts as trusted.
class X11HotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAMSEL_START_XVFB(server);
        std::string whyNot;
        // A fatal failure here keeps the test body from running, so the tests use the window
        // without checking it.
        window = testing::FocusedWindow::open(whyNot);
        ASSERT_NE(window, nullptr) << whyNot;
    }

    void startHotkey() {
        // The fixture keeps its own share of the tap, because the tests wait on it directly while
        // the Hotkey uses it.
        tap = std::make_shared<platform::X11KeyTap>();
        hotkey = std::make_unique<Hotkey>(tap, std::make_shared<platform::X11AccessibilityTrust>(), defaults);
        hotkey->install();
        // Keys typed before the tap swallows would go straight to the window and spoil both
        // records.
        ASSERT_TRUE(tap->waitUntilSwallowing(5s));
        log = std::make_unique<testing::HotkeyEventLog>(*hotkey);
    }
    void listen(bool listening) {
        hotkey->setListening(listening);
        // Listening changes which keys are held back, so the tap must be ready again before the
        // next key is typed.
        ASSERT_TRUE(tap->waitUntilSwallowing(5s));
    }

    // Members are destroyed from the last to the first: the log goes before the Hotkey it was
    // given, the Hotkey before the defaults, and the server outlives the window and the tap.
    testing::TemporaryDirectory directory;
    platform::UserDefaults defaults{directory.path() / "defaults.json"};
    std::unique_ptr<testing::XvfbServer> server;
    std::unique_ptr<testing::FocusedWindow> window;
    std::shared_ptr<platform::X11KeyTap> tap;
    std::unique_ptr<Hotkey> hotkey;
    std::unique_ptr<testing::HotkeyEventLog> log;
};

TEST_F(X11HotkeyTest, RightCtrlHeldIsTheHoldAndStillReachesTheWindow) {
    startHotkey();
    window->press(keys::rightCtrl);
    window->release(keys::rightCtrl);
    EXPECT_EQ(log->first(2), (Events{"holdPressed", "holdReleased"}));
    window->chord({keys::a});
    // The list includes the marker itself. Right Ctrl is in it because a modifier used alone as
    // the hold is passed on.
    EXPECT_EQ(window->pressesUntil(keys::a), (Keys{keys::rightCtrl, keys::a}));
}

TEST_F(X11HotkeyTest, CtrlAltSpaceTogglesAndNoSpaceReachesTheWindow) {
    startHotkey();
    window->chord({keys::leftCtrl, keys::leftAlt, keys::space});
    window->chord({keys::a});
    EXPECT_EQ(window->pressesUntil(keys::a), (Keys{keys::leftCtrl, keys::leftAlt, keys::a}));
    EXPECT_EQ(log->first(1), (Events{"toggled(duringHold: false)"}));
    // Space on its own arrives again, so it is the chord that holds it back and not the key.
    window->chord({keys::space});
    EXPECT_EQ(window->pressesUntil(keys::space), (Keys{keys::space}));
}

TEST_F(X11HotkeyTest, ALetterInterruptsAKeyChordHoldAndArrives) {
    // The stored form is a key code followed by its modifier flags. The left Super key pressed
    // below counts as `command`.
    defaults.set("shortcut.hold", nlohmann::json::array({keys::k, flags::command | flags::shift}));
    startHotkey();
    window->press(keys::leftSuper);
    window->press(keys::leftShift);
    window->press(keys::k);
    window->press(keys::a);
    window->release(keys::a);
    window->release(keys::k);
    window->release(keys::leftShift);
    window->release(keys::leftSuper);
    // `k` is missing because it completes the chord; the letter after it arrives although the
    // chord is still down.
    EXPECT_EQ(window->pressesUntil(keys::a), (Keys{keys::leftSuper, keys::leftShift, keys::a}));
    EXPECT_EQ(log->first(2), (Events{"holdPressed", "holdInterrupted"}));
}

// "down 49", "up 49 sent" and the like, as FocusedWindow::keysUntil names what the window got.
std::string down(std::int64_t keyCode) {
    return "down " + std::to_string(keyCode);
}
std::string up(std::int64_t keyCode, bool sent = false) {
    return "up " + std::to_string(keyCode) + (sent ? " sent" : "");
}

struct ReleaseOrder {
    Keys released;
    // What the window gets from the release on: a modifier let go while the chord's key is held back
    // comes as a sent copy.
    Events reachingTheWindow;
};

TEST_F(X11HotkeyTest, NoEventOfTheToggleChordsSpaceReachesTheWindowInAnyReleaseOrder) {
    startHotkey();
    using namespace keys;
    // What matters is whether Space is still down when a modifier goes up. In the third order Alt
    // goes up first and comes as a sent copy, then Space goes up and is swallowed, and Ctrl comes
    // as an ordinary release.
    const std::vector<ReleaseOrder> orders{
        {{leftCtrl, leftAlt, space}, {up(leftCtrl, true), up(leftAlt, true)}},
        {{space, leftAlt, leftCtrl}, {up(leftAlt), up(leftCtrl)}},
        {{leftAlt, space, leftCtrl}, {up(leftAlt, true), up(leftCtrl)}},
    };
    std::size_t toggles = 0;
    for (const ReleaseOrder& order : orders) {
        for (const std::int64_t key : {leftCtrl, leftAlt, space}) {
            window->press(key);
        }
        for (const std::int64_t key : order.released) {
            window->release(key);
        }
        window->chord({one});
        // Each round ends at the press of the marker; its release opens the next.
        Events expected = toggles == 0 ? Events{} : Events{up(one)};
        expected.insert(expected.end(), {down(leftCtrl), down(leftAlt)});
        expected.insert(expected.end(), order.reachingTheWindow.begin(), order.reachingTheWindow.end());
        expected.push_back(down(one));
        EXPECT_EQ(window->keysUntil(one), expected) << ::testing::PrintToString(order.released);
        // The log is cumulative: round two asks for two events and looks at the last, which is its
        // own.
        EXPECT_EQ(log->first(++toggles).back(), "toggled(duringHold: false)");
    }
}

TEST_F(X11HotkeyTest, ALetterThatInterruptsAHeldChordArrivesAndTheChordsKeyStaysHeldBack) {
    defaults.set("shortcut.hold", nlohmann::json::array({keys::k, flags::command | flags::shift}));
    startHotkey();
    using namespace keys;
    // With `k` released first, the modifiers go up normally; with `k` released last, both come as
    // sent copies.
    const std::vector<ReleaseOrder> orders{
        {{k, leftShift, leftSuper}, {up(leftShift), up(leftSuper)}},
        {{leftShift, leftSuper, k}, {up(leftShift, true), up(leftSuper, true)}},
    };
    std::size_t events = 0;
    for (const ReleaseOrder& order : orders) {
        for (const std::int64_t key : {leftSuper, leftShift, k, a}) {
            window->press(key);
        }
        // As a hand would, the letter goes up once it has arrived.
        Events beforeTheLetter = events == 0 ? Events{} : Events{up(one)};
        beforeTheLetter.insert(beforeTheLetter.end(), {down(leftSuper), down(leftShift), down(a)});
        EXPECT_EQ(window->keysUntil(a), beforeTheLetter);
        window->release(a);
        for (const std::int64_t key : order.released) {
            window->release(key);
        }
        window->chord({one});
        // The letter goes up while `k` is still down in both orders, so its release is always a
        // sent copy.
        Events expected{up(a, true)};
        expected.insert(expected.end(), order.reachingTheWindow.begin(), order.reachingTheWindow.end());
        expected.push_back(down(one));
        EXPECT_EQ(window->keysUntil(one), expected) << ::testing::PrintToString(order.released);
        events += 2;
        const Events seen = log->first(events);
        // Must stop the test here, since stepping back two from the end needs at least two events.
        ASSERT_EQ(seen.size(), events);
        EXPECT_EQ(Events(seen.end() - 2, seen.end()), (Events{"holdPressed", "holdInterrupted"}));
    }
}

TEST_F(X11HotkeyTest, EscapeIsHeldBackOnlyWhileListening) {
    startHotkey();
    // Each round ends with a tap of the hold, so the tap has seen the round's keys before the next.
    const auto round = [&](Keys reachingTheWindow) {
        window->chord({keys::escape});
        window->chord({keys::rightCtrl});
        EXPECT_EQ(window->pressesUntil(keys::rightCtrl), reachingTheWindow);
    };
    round({keys::escape, keys::rightCtrl});
    EXPECT_EQ(log->first(2), (Events{"holdPressed", "holdReleased"}));
    listen(true);
    round({keys::rightCtrl});
    // The first two events are from the round before. Escape adds "cancelled" while it is held
    // back, and the closing tap of right Ctrl adds the last pair.
    EXPECT_EQ(log->first(5),
              (Events{"holdPressed", "holdReleased", "cancelled", "holdPressed", "holdReleased"}));
    listen(false);
    round({keys::escape, keys::rightCtrl});
    // Two more events and no second "cancelled": once listening is off, Escape is an ordinary key
    // again.
    EXPECT_EQ(log->first(7), (Events{"holdPressed", "holdReleased", "cancelled", "holdPressed",
                                     "holdReleased", "holdPressed", "holdReleased"}));
}

TEST_F(X11HotkeyTest, TheRecorderTakesTheWholeKeyboardWhileItRecords) {
    startHotkey();
    // Guards `recorded`, which the recorder's callback fills while the test waits for it, possibly
    // on different threads.
    std::mutex mutex;
    std::condition_variable recordedOne;
    std::vector<std::string> recorded;
    ShortcutRecorder::begin(
        [&](const Shortcut& shortcut) {
            std::lock_guard lock(mutex);
            recorded.push_back(shortcut.spec());
            recordedOne.notify_all();
        },
        [] {});
    ASSERT_TRUE(tap->waitUntilSwallowing(5s));
    window->chord({keys::leftSuper, keys::k});
    {
        std::unique_lock lock(mutex);
        // The condition is checked before waiting, so a shortcut recorded before this line is not
        // missed.
        EXPECT_TRUE(recordedOne.wait_for(lock, 5s, [&] { return !recorded.empty(); }));
        EXPECT_EQ(recorded, Events{"cmd+k"});
    }
    ShortcutRecorder::end();
    ASSERT_TRUE(tap->waitUntilSwallowing(5s));
    window->chord({keys::a});
    // Super and K would be listed before `a` had they reached the window during the recording.
    EXPECT_EQ(window->pressesUntil(keys::a), Keys{keys::a});
    EXPECT_EQ(log->first(1), Events{"cancelled"});
}

TEST_F(X11HotkeyTest, ALostServerInvalidatesTheTapAndVerifyCannotRebuildIt) {
    startHotkey();
    platform::LogCapture capture;
    server->kill();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The tap learns of the lost connection in its own time, so the test polls for up to 5
    // seconds.
    while (tap->isValid() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(tap->isValid());
    hotkey->verify();
    // Capturing began before the server was killed, so the exact match also shows that the loss
    // itself logged nothing else.
    EXPECT_EQ(capture.messages(), Events{"hotkey tap could not be rebuilt: Accessibility is not granted"});
}

TEST(X11AccessibilityTrustTest, AServerWithoutXTestIsNotTrustedAndTheTapDoesNotInstall) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server, "-extension", "XTEST");
    EXPECT_FALSE(platform::X11AccessibilityTrust().isTrusted());
    testing::TemporaryDirectory directory;
    platform::UserDefaults defaults(directory.path() / "defaults.json");
    Hotkey hotkey(std::make_shared<platform::X11KeyTap>(),
                  std::make_shared<platform::X11AccessibilityTrust>(), defaults);
    // Without trust, install reports the failure by throwing, not by leaving a Hotkey that hears
    // nothing.
    EXPECT_THROW(hotkey.install(), PermissionRequired);
}

TEST(X11AccessibilityTrustTest, AServerWithXInputAndXTestIsTrusted) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    EXPECT_TRUE(platform::X11AccessibilityTrust().isTrusted());
}

TEST(X11AccessibilityTrustTest, NoDisplayIsNotTrusted) {
    testing::ScopedEnvironment environment;
    // DISPLAY is set but names a display number where no server is expected, so it is the
    // connection that fails.
    environment.set("DISPLAY", ":4095");
    EXPECT_FALSE(platform::X11AccessibilityTrust().isTrusted());
    // Here the failure is a false result; the two callbacks are just placeholders.
    EXPECT_FALSE(platform::X11KeyTap().start(
        [](platform::KeyEventType, const platform::KeyEvent&) { return platform::KeyDisposition::pass; },
        [](const std::string&, bool) {}));
}

} // namespace
} // namespace tamsel
