/*
 * Drives a Hotkey through a fake key tap and checks two results side by side. One is the answer to
 * each key event, pass or swallow, which decides whether the application sees the key. The other
 * is the list of gestures the Hotkey yields, collected once the Hotkey has ended. Shortcuts come
 * from a defaults file in a temporary directory, so a test stores them and then calls start(), or
 * announces the change to a running Hotkey. Further tests cover recording, shortcuts fired by
 * name, the keys claimed from the tap, and installing and repairing it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Audio/Capture/PermissionRequired.h"
#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Testing/FakeInputServices.h"
#include "Platform/Testing/FakeKeyTap.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

namespace keys = testing::keys;

namespace flags = platform::EventFlags;
using platform::KeyDisposition;
using platform::KeyEventType;
using Shortcuts::Slot;

constexpr auto pass = KeyDisposition::pass;
constexpr auto swallow = KeyDisposition::swallow;

// A Hotkey on a fake tap. Shortcuts are stored before start(); events() ends the Hotkey and lists
// everything it yielded, as the probe prints it.
class HotkeyTest : public ::testing::Test {
protected:
    // Writes the stored form, a pair of key code and modifiers, without announcing it. With a
    // Hotkey already running, a test must post Shortcuts::changed itself or go through
    // Shortcuts::set.
    void store(Slot slot, std::int64_t keyCode, std::uint64_t modifiers) {
        defaults.set(slot.defaultsKey(), nlohmann::json::array({keyCode, modifiers}));
    }
    // May be called again after events(): the new Hotkey goes on the same tap and reads the
    // defaults as they are by then.
    void start() {
        hotkey = std::make_unique<Hotkey>(tap, trust, defaults);
        hotkey->install();
    }
    std::vector<std::string> events() {
        // The stream is moved out first because it must outlive the Hotkey. Destroying the Hotkey
        // ends the stream; otherwise the loop below would wait for more events. Afterwards hotkey
        // is null until the next start().
        auto stream = std::move(hotkey->events());
        hotkey.reset();
        std::vector<std::string> descriptions;
        while (auto event = stream.next()) {
            descriptions.push_back(event->description());
        }
        return descriptions;
    }
    // A chord: the modifiers go down, the key goes down (its answer is returned) and everything up again.
    KeyDisposition chord(std::initializer_list<std::int64_t> modifiers, std::int64_t keyCode) {
        for (std::int64_t modifier : modifiers) {
            tap->press(modifier);
        }
        const KeyDisposition answer = tap->press(keyCode);
        // The key comes up while the modifiers are still down, so its release is seen with the
        // full chord held.
        tap->release(keyCode);
        for (std::int64_t modifier : modifiers) {
            tap->release(modifier);
        }
        return answer;
    }

    testing::TemporaryDirectory directory;
    // Built from the path of directory, which therefore has to be declared before it.
    platform::UserDefaults defaults{directory.path() / "defaults.json"};
    std::shared_ptr<platform::FakeKeyTap> tap = std::make_shared<platform::FakeKeyTap>();
    std::shared_ptr<platform::FakeAccessibilityTrust> trust =
        std::make_shared<platform::FakeAccessibilityTrust>();
    // Declared last and so destroyed first, while the defaults, tap and trust it was given still
    // exist.
    std::unique_ptr<Hotkey> hotkey;
};

// A lone modifier passes in both directions, since holding it back would take Ctrl away from the
// application. The two events come from the right key; the left one adds none.
TEST_F(HotkeyTest, TheDefaultHoldIsRightCtrlAloneAndIsNeverHeldBack) {
    start();
    EXPECT_EQ(tap->press(keys::rightCtrl), pass);
    EXPECT_EQ(tap->release(keys::rightCtrl), pass);
    // Left Ctrl is another key.
    EXPECT_EQ(tap->press(keys::leftCtrl), pass);
    EXPECT_EQ(tap->release(keys::leftCtrl), pass);
    EXPECT_EQ(events(), (std::vector<std::string>{"holdPressed", "holdReleased"}));
}

TEST_F(HotkeyTest, TheDefaultToggleIsCtrlAltSpaceAndIsHeldBackWithItsRelease) {
    start();
    tap->press(keys::leftCtrl);
    tap->press(keys::leftAlt);
    EXPECT_EQ(tap->press(keys::space), swallow);
    // A further key-down while Space is held is swallowed too, but gives no second toggle.
    EXPECT_EQ(tap->send(KeyEventType::keyDown, {keys::space, flags::control | flags::option | 0x21, true}),
              swallow);
    EXPECT_EQ(tap->release(keys::space), swallow);
    tap->release(keys::leftAlt);
    // With Alt up, Ctrl and Space no longer match the chord, so the key belongs to the application
    // again.
    EXPECT_EQ(tap->press(keys::space), pass);
    EXPECT_EQ(tap->release(keys::space), pass);
    EXPECT_EQ(events(), (std::vector<std::string>{"toggled(duringHold: false)"}));
}

// Three presses without a release between them give a single holdPressed.
TEST_F(HotkeyTest, AKeyHoldRepeatsWithoutEventsAndItsReleaseIsHeldBack) {
    store(Slot::hold, keys::k, flags::command | flags::shift);
    start();
    tap->press(keys::leftSuper);
    tap->press(keys::leftShift);
    EXPECT_EQ(tap->press(keys::k), swallow);
    EXPECT_EQ(tap->press(keys::k), swallow);
    EXPECT_EQ(tap->press(keys::k), swallow);
    EXPECT_EQ(tap->release(keys::k), swallow);
    EXPECT_EQ(events(), (std::vector<std::string>{"holdPressed", "holdReleased"}));
}

TEST_F(HotkeyTest, AnotherKeyInterruptsTheHoldAndReachesTheApplication) {
    start();
    EXPECT_EQ(tap->press(keys::rightCtrl), pass);
    EXPECT_EQ(tap->tap(keys::a), pass);
    EXPECT_EQ(tap->release(keys::rightCtrl), pass);
    // An interrupted hold ends there: the release of Ctrl adds no holdReleased.
    EXPECT_EQ(events(), (std::vector<std::string>{"holdPressed", "holdInterrupted"}));

    // The first Hotkey ended in events(), so this shortcut is read by a new one.
    store(Slot::hold, keys::k, flags::command | flags::shift);
    start();
    tap->press(keys::leftSuper);
    tap->press(keys::leftShift);
    EXPECT_EQ(tap->press(keys::k), swallow);
    EXPECT_EQ(tap->press(keys::a), pass);
    EXPECT_EQ(tap->release(keys::a), pass);
    // The hold key's release is held back, without a release event.
    EXPECT_EQ(tap->release(keys::k), swallow);
    EXPECT_EQ(events(), (std::vector<std::string>{"holdPressed", "holdInterrupted"}));
}

// The first toggle ends the hold, so the second reports duringHold: false although right Ctrl is
// still down. Its release then yields nothing.
TEST_F(HotkeyTest, TheToggleDuringAHold) {
    start();
    tap->press(keys::rightCtrl);
    EXPECT_EQ(chord({keys::leftCtrl, keys::leftAlt}, keys::space), swallow);
    EXPECT_EQ(chord({keys::leftCtrl, keys::leftAlt}, keys::space), swallow);
    tap->release(keys::rightCtrl);
    EXPECT_EQ(events(), (std::vector<std::string>{"holdPressed", "toggled(duringHold: true)",
                                                  "toggled(duringHold: false)"}));
}

// If the hold won, each chord would give a press and a release; instead there is one toggle per
// chord.
TEST_F(HotkeyTest, HoldAndToggleOnOneChordAreTheToggle) {
    store(Slot::hold, keys::k, flags::option);
    store(Slot::toggle, keys::k, flags::option);
    start();
    EXPECT_EQ(chord({keys::leftAlt}, keys::k), swallow);
    EXPECT_EQ(chord({keys::leftAlt}, keys::k), swallow);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"toggled(duringHold: false)", "toggled(duringHold: false)"}));
}

TEST_F(HotkeyTest, EscapeCancelsOnlyWhileListeningAndNotDuringAHold) {
    start();
    EXPECT_EQ(tap->tap(keys::escape), pass);
    hotkey->setListening(true);
    EXPECT_TRUE(hotkey->listening());
    // While listening, the press is taken from the application and becomes the cancelled event.
    EXPECT_EQ(tap->press(keys::escape), swallow);
    // Only the press is held back.
    EXPECT_EQ(tap->release(keys::escape), pass);
    tap->press(keys::rightCtrl);
    // During a hold Escape is just another key: it passes and interrupts the hold instead of
    // cancelling.
    EXPECT_EQ(tap->press(keys::escape), pass);
    EXPECT_EQ(tap->release(keys::escape), pass);
    tap->release(keys::rightCtrl);
    hotkey->setListening(false);
    EXPECT_EQ(tap->tap(keys::escape), pass);
    EXPECT_EQ(events(), (std::vector<std::string>{"cancelled", "holdPressed", "holdInterrupted"}));
}

// Fn arrives as a change of flags, not as a key press, so these events are sent by hand.
TEST_F(HotkeyTest, FnAsTheHoldIsAlwaysHeldBackAndOtherwisePasses) {
    const platform::KeyEvent fnDown{keys::fn, flags::secondaryFn, false};
    const platform::KeyEvent fnUp{keys::fn, 0, false};
    store(Slot::hold, keys::fn, 0);
    start();
    EXPECT_EQ(tap->send(KeyEventType::flagsChanged, fnDown), swallow);
    EXPECT_EQ(tap->send(KeyEventType::flagsChanged, fnUp), swallow);
    EXPECT_EQ(events(), (std::vector<std::string>{"holdPressed", "holdReleased"}));

    // Without a stored value the hold falls back to right Ctrl, and Fn no longer belongs to any
    // shortcut.
    defaults.removeObject("shortcut.hold");
    start();
    EXPECT_EQ(tap->send(KeyEventType::flagsChanged, fnDown), pass);
    store(Slot::toggle, keys::k, flags::secondaryFn | flags::option);
    platform::NotificationCenter::defaultCenter().post(Shortcuts::changed);
    // The toggle now has Fn among its modifiers, which is enough for Fn to be held back, here on a
    // release whose press had passed. Fn alone completes no chord, so no event follows.
    EXPECT_EQ(tap->send(KeyEventType::flagsChanged, fnUp), swallow);
    EXPECT_EQ(events(), std::vector<std::string>{});
}

// Left Alt is pressed once before the hold and once during it. Neither starts, ends or interrupts
// the hold.
TEST_F(HotkeyTest, ALoneRightAltHoldIgnoresLeftAlt) {
    store(Slot::hold, keys::rightAlt, 0);
    start();
    tap->press(keys::leftAlt);
    tap->release(keys::leftAlt);
    tap->press(keys::rightAlt);
    tap->press(keys::leftAlt);
    tap->release(keys::leftAlt);
    tap->release(keys::rightAlt);
    EXPECT_EQ(events(), (std::vector<std::string>{"holdPressed", "holdReleased"}));
}

TEST_F(HotkeyTest, KeysThatCarryFnMatchWithOrWithoutItOthersMustMatchItExactly) {
    store(Slot::toggle, keys::left, flags::control | flags::option);
    store(Slot::hold, keys::k, flags::command);
    start();
    const std::uint64_t ctrlAlt = flags::control | flags::option;
    // The arrow key may carry the Fn flag by itself, so the toggle stored without it matches
    // either way.
    EXPECT_EQ(tap->send(KeyEventType::keyDown, {keys::left, ctrlAlt | flags::secondaryFn, false}), swallow);
    EXPECT_EQ(tap->send(KeyEventType::keyUp, {keys::left, ctrlAlt | flags::secondaryFn, false}), swallow);
    EXPECT_EQ(tap->send(KeyEventType::keyDown, {keys::left, ctrlAlt, false}), swallow);
    EXPECT_EQ(tap->send(KeyEventType::keyUp, {keys::left, ctrlAlt, false}), swallow);
    // K does not carry Fn by itself, so an Fn flag here means a different chord.
    EXPECT_EQ(tap->send(KeyEventType::keyDown, {keys::k, flags::command | flags::secondaryFn, false}), pass);
    // Caps Lock, the keypad bit and the device bits never count.
    EXPECT_EQ(tap->send(KeyEventType::keyDown, {keys::k, flags::command | 0x10000 | 0x200000 | 0x8, false}),
              swallow);
    // The hold is still down when the Hotkey ends, and no closing event is made up for it.
    EXPECT_EQ(events(), (std::vector<std::string>{"toggled(duringHold: false)", "toggled(duringHold: false)",
                                                  "holdPressed"}));
}

// K without Super is not the chord. An application that saw the press must also see the release,
// or the key would seem stuck to it.
TEST_F(HotkeyTest, AReleaseWhosePressPassedAlwaysPasses) {
    store(Slot::hold, keys::k, flags::command);
    start();
    EXPECT_EQ(tap->press(keys::k), pass);
    EXPECT_EQ(tap->release(keys::k), pass);
    EXPECT_EQ(events(), std::vector<std::string>{});
}

TEST_F(HotkeyTest, TheRecorderTakesTheKeyboardWithOneCancelPerStretch) {
    start();
    std::vector<std::string> recorded;
    // The callback refers to a local vector, so end() has to come before the test returns.
    ShortcutRecorder::begin([&](const Shortcut& shortcut) { recorded.push_back(shortcut.spec()); }, [] {});
    // The claim on the keyboard lasts from begin() to end().
    EXPECT_TRUE(tap->swallowed().keyboard);
    tap->press(keys::rightCtrl);
    EXPECT_EQ(tap->press(keys::k), swallow);
    EXPECT_EQ(tap->release(keys::k), swallow);
    tap->release(keys::rightCtrl);
    // This is the default toggle, yet during recording it is recorded and toggles nothing.
    EXPECT_EQ(chord({keys::leftCtrl, keys::leftAlt}, keys::space), swallow);
    ShortcutRecorder::end();
    EXPECT_FALSE(tap->swallowed().keyboard);
    EXPECT_EQ(tap->tap(keys::a), pass);
    ShortcutRecorder::begin([](const Shortcut&) {}, [] {});
    tap->tap(keys::a);
    ShortcutRecorder::end();
    // Right Ctrl is recorded as plain ctrl once another key completes the chord.
    EXPECT_EQ(recorded, (std::vector<std::string>{"ctrl+k", "ctrl+opt+space"}));
    // Two chords in the first stretch still give one cancelled; the second stretch gives the
    // other.
    EXPECT_EQ(events(), (std::vector<std::string>{"cancelled", "cancelled"}));
}

// A desktop that owns the bindings fires the shortcuts by name, on whatever keys the user gave them there:
// each is its slot's gesture with no key to match, and a name of a slot that is off, or of none, is
// nothing.
TEST_F(HotkeyTest, ShortcutsTheDesktopFiresAreTheirSlotsGestures) {
    struct Fired {
        const char* id;
        bool pressed;
    };
    const struct {
        const char* name;
        // The slot to switch off before the row starts, or nullopt to leave both on.
        std::optional<Slot> off;
        std::vector<Fired> fired;
        std::vector<std::string> expected;
    } cases[] = {
        {"hold then toggle",
         std::nullopt,
         {{"hold", true}, {"hold", false}, {"toggle", true}, {"toggle", false}},
         {"holdPressed", "holdReleased", "toggled(duringHold: false)"}},
        {"the toggle during a hold",
         std::nullopt,
         {{"hold", true}, {"toggle", true}, {"toggle", false}, {"hold", false}},
         {"holdPressed", "toggled(duringHold: true)"}},
        {"a press told twice",
         std::nullopt,
         {{"hold", true}, {"hold", true}, {"hold", false}},
         {"holdPressed", "holdReleased"}},
        {"a slot that is off", Slot::toggle, {{"toggle", true}, {"hold", true}}, {"holdPressed"}},
        {"no slot", std::nullopt, {{"dictate", true}, {"", true}}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The stored hold is a chord that no key event shows here: the name alone starts it.
        store(Slot::hold, keys::k, flags::command | flags::shift);
        if (testCase.off) {
            // Setting a slot to nullopt switches it off, which differs from removing its stored
            // value: that brings back the default.
            ASSERT_EQ(Shortcuts::set(std::nullopt, *testCase.off, defaults), std::nullopt);
        }
        start();
        for (const Fired& fired : testCase.fired) {
            tap->fire(fired.id, fired.pressed);
        }
        EXPECT_EQ(events(), testCase.expected);
        // The defaults are shared by the rows, so a toggle switched off here would stay off in the
        // next one.
        defaults.removeObject(Slot(Slot::toggle).defaultsKey());
    }
}

// The hold fired during recording leaves no trace but the stretch's one cancelled, and a toggle
// fired afterwards works again.
TEST_F(HotkeyTest, AShortcutFiredWhileRecordingIsNoGesture) {
    start();
    ShortcutRecorder::begin([](const Shortcut&) {}, [] {});
    tap->fire("hold", true);
    tap->fire("hold", false);
    ShortcutRecorder::end();
    tap->fire("toggle", true);
    EXPECT_EQ(events(), (std::vector<std::string>{"cancelled", "toggled(duringHold: false)"}));
}

TEST_F(HotkeyTest, ChangingAShortcutDuringAHoldInterruptsIt) {
    start();
    tap->press(keys::rightCtrl);
    // Takes effect at once: the running hold is interrupted, since its key no longer means
    // anything. The release of right Ctrl is then ignored, and right Alt starts a new hold.
    ASSERT_EQ(Shortcuts::set(Shortcut(keys::rightAlt, 0), Slot::hold, defaults), std::nullopt);
    tap->release(keys::rightCtrl);
    tap->press(keys::rightAlt);
    EXPECT_EQ(events(), (std::vector<std::string>{"holdPressed", "holdInterrupted", "holdPressed"}));
}

TEST_F(HotkeyTest, TheTapClaimsTheChordsEscapeWhileListeningAndTheKeyboardWhileRecording) {
    store(Slot::hold, keys::k, flags::command);
    start();
    const platform::KeyChord toggleChord{keys::space, flags::control | flags::option};
    const platform::KeyChord holdChord{keys::k, flags::command};
    // The two flags after the chords stand for Escape and for the whole keyboard.
    EXPECT_EQ(tap->swallowed(), (platform::SwallowedKeys{{holdChord, toggleChord}, false, false}));
    hotkey->setListening(true);
    EXPECT_EQ(tap->swallowed(), (platform::SwallowedKeys{{holdChord, toggleChord}, true, false}));
    ASSERT_EQ(Shortcuts::set(Shortcut(keys::rightSuper, 0), Slot::hold, defaults), std::nullopt);
    // A lone modifier is not held back, so it claims no chord and the toggle's remains.
    EXPECT_EQ(tap->swallowed(), (platform::SwallowedKeys{{toggleChord}, true, false}));
}

TEST_F(HotkeyTest, InstallingNeedsTrustAndATapTheSystemAllows) {
    trust->setTrusted(false);
    // Built by hand instead of through start(), because here install() itself is expected to
    // throw.
    hotkey = std::make_unique<Hotkey>(tap, trust, defaults);
    try {
        hotkey->install();
        FAIL() << "installed without trust";
    } catch (const PermissionRequired& error) {
        EXPECT_EQ(error.permission(), Permission::accessibility);
    }
    trust->setTrusted(true);
    tap->setRefusing(true);
    // A tap that refuses to start is reported with the same exception as missing trust.
    EXPECT_THROW(hotkey->install(), PermissionRequired);
    tap->setRefusing(false);
    hotkey->install();
    // A second install on a running tap does nothing. The count of 1 also shows that the failed
    // attempts did not count as starts.
    hotkey->install();
    EXPECT_EQ(tap->startCount(), 1);
}

TEST_F(HotkeyTest, VerifyRebuildsALostTap) {
    platform::LogCapture log;
    hotkey = std::make_unique<Hotkey>(tap, trust, defaults);
    // The tap is invalid from the outset, yet verify() leaves it alone until an install has
    // succeeded.
    tap->invalidate();
    hotkey->verify();
    EXPECT_EQ(tap->startCount(), 0) << "nothing before the first install";

    hotkey->install();
    hotkey->verify();
    EXPECT_EQ(tap->startCount(), 1) << "a valid tap is left as it is";
    tap->invalidate();
    hotkey->verify();
    EXPECT_EQ(tap->startCount(), 2);
    tap->invalidate();
    trust->setTrusted(false);
    // Without trust the rebuild fails with a log line instead of an exception, and the tap stays
    // invalid.
    hotkey->verify();
    trust->setTrusted(true);
    // Waking the system runs the same repair, so with trust restored the tap comes back without a
    // direct verify().
    platform::NotificationCenter::workspace().post(platform::workspaceDidWakeNotification);
    EXPECT_TRUE(tap->isValid());
    // The checks before the first install and on a valid tap log nothing.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "hotkey tap repaired: was invalid",
                                  "hotkey tap could not be rebuilt: Accessibility is not granted",
                                  "hotkey tap repaired: was invalid",
                              }));
}

// A desktop that owns the bindings learns of changed shortcuts; claims that change alone (Escape while
// listening) bind nothing anew.
TEST_F(HotkeyTest, ChangedShortcutsTellTheTapThatTheBindingsChanged) {
    start();
    // Taken as a base, so the test does not depend on how many changes starting up reports.
    const int atStart = tap->bindingsChangedCount();
    hotkey->setListening(true);
    hotkey->setListening(false);
    EXPECT_EQ(tap->bindingsChangedCount(), atStart);
    store(Slot::toggle, keys::k, flags::control);
    // The stored value alone tells nobody; this notice makes the Hotkey read it and inform the tap
    // once.
    platform::NotificationCenter::defaultCenter().post(Shortcuts::changed);
    EXPECT_EQ(tap->bindingsChangedCount(), atStart + 1);
}

// The case name leaves out whether a hold was running, while the description and equality take it
// into account.
TEST(HotkeyEventTests, CaseNamesAndDescriptions) {
    EXPECT_EQ(Hotkey::Event::toggledDuringHold(true).description(), "toggled(duringHold: true)");
    EXPECT_EQ(Hotkey::Event::toggledDuringHold(false).caseName(), "toggled");
    EXPECT_EQ(Hotkey::Event(Hotkey::Event::holdInterrupted).description(), "holdInterrupted");
    EXPECT_NE(Hotkey::Event::toggledDuringHold(true), Hotkey::Event::toggledDuringHold(false));
}

} // namespace
} // namespace tamsel
