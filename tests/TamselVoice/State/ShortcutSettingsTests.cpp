/*
 * Shortcut settings are driven from the key press to the stored value and the text on screen.
 * beginRecording makes a recorder active, keys typed on a second thread reach it through a
 * keyboard tracker, and settle() then lets the main queue apply the result to the recording slot,
 * the refusal and the stored shortcuts. The recorder and the accessibility trust are process-wide,
 * so the fixture resets both after each test. The ShortcutAccess tests need no fixture: they build
 * a value for a desktop and compare the texts it gives.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Input/KeyboardTracker.h"
#include "Platform/Testing/FakeInputServices.h"
#include "TamselVoice/State/ShortcutAccess.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

namespace keys = tamsel::testing::keys;

// A modifier used alone is the key itself with no modifier flags, while a combination has its last
// key as the key and the held modifiers as flags.
const Shortcut rightCtrlAlone(keys::rightCtrl, 0);
const Shortcut ctrlAltSpace(keys::space, keys::ctrl | keys::alt);

// Shortcut settings with a trusted process, keys typed on a thread of their own as the key tap does.
class ShortcutSettingsTest : public AppStateTest {
protected:
    ShortcutSettingsTest() { platform::AccessibilityTrust::install(trust_); }
    ~ShortcutSettingsTest() override {
        // Some tests finish with a recording still running, and the active recorder is reached
        // through a static call, so it would carry over into the next test. This body runs before
        // the base fixture is torn down, while the state is still there.
        ShortcutRecorder::end();
        platform::AccessibilityTrust::install(nullptr);
    }

    // Presses and releases the keys in turn, holding each until the last is pressed.
    void typeOnTapThread(const std::vector<std::int64_t>& keyCodes) {
        // Capturing by reference holds because the thread is joined before this function returns,
        // and the join also keeps keyboard_ from being used by two threads at once.
        std::thread tap([&] {
            for (const std::int64_t key : keyCodes) {
                deliver(keyboard_.press(key));
            }
            // Released last key first: for left Ctrl, left Alt and Space, Space goes up first and
            // left Ctrl last, so the modifiers are still down when the main key is let go.
            for (auto key = keyCodes.rbegin(); key != keyCodes.rend(); ++key) {
                deliver(keyboard_.release(*key));
            }
        });
        // Joined before settling, so whatever the keys posted to the main queue is already there
        // when settle() runs it.
        tap.join();
        settle();
    }

    std::shared_ptr<platform::FakeAccessibilityTrust> trust_ =
        std::make_shared<platform::FakeAccessibilityTrust>();

private:
    static void deliver(const platform::KeyboardTracker::Update& update) {
        // Looked up afresh for each event, since the recording can end partway through the
        // sequence. Events that arrive with no active recorder are dropped.
        if (const auto recorder = ShortcutRecorder::active()) {
            recorder->handle(update.type, update.event);
        }
    }

    // Keeps which keys are down from one call to the next. typeOnTapThread releases all it
    // presses, so each call starts with no key held.
    platform::KeyboardTracker keyboard_;
};

TEST_F(ShortcutSettingsTest, TheTeachingTextsFollowTheShortcutsThatAreSet) {
    const std::string hold = rightCtrlAlone.text();
    const std::string toggle = ctrlAltSpace.text();
    // Pins the toggle's wording, because the case with only the toggle set spells it out instead
    // of building it from text().
    ASSERT_EQ(toggle, "Ctrl+Alt+Space");
    // The cases cover the four combinations of the two slots. With both set, the headline names
    // the hold shortcut and the toggle appears only in the longer teaching text; with the toggle
    // alone, the sentence about the cursor moves to the end.
    const struct {
        std::optional<Shortcut> hold;
        std::optional<Shortcut> toggle;
        std::string headline;
        std::string teaching;
    } cases[] = {
        {rightCtrlAlone, ctrlAltSpace, "Hold " + hold + " and talk.",
         "Click into any text field, hold " + hold +
             " and talk. Let go and the words appear at your cursor. Press " + toggle +
             " to talk with your hands free. Press it again to finish, or Escape to cancel."},
        {rightCtrlAlone, std::nullopt, "Hold " + hold + " and talk.",
         "Click into any text field, hold " + hold +
             " and talk. Let go and the words appear at your cursor."},
        {std::nullopt, ctrlAltSpace, "Press Ctrl+Alt+Space and talk.",
         "Click into any text field, press Ctrl+Alt+Space and talk. Press it again to finish, or Escape to "
         "cancel. "
         "The words appear at your cursor."},
        {std::nullopt, std::nullopt, "Turn on a shortcut in Settings to talk.",
         "Turn on a dictation shortcut in Settings to start talking."},
    };
    for (const auto& item : cases) {
        // Set as read from the settings, which never store both off themselves.
        state_.holdShortcut.set(item.hold);
        state_.toggleShortcut.set(item.toggle);
        EXPECT_EQ(state_.talkHeadline(), item.headline);
        EXPECT_EQ(state_.dictationTeaching(), item.teaching);
    }
}

TEST_F(ShortcutSettingsTest, TurningASlotOffStoresItAndReadsItBack) {
    // setShortcut returns the refusal's text, so nullopt means that the shortcut was accepted.
    ASSERT_EQ(state_.setShortcut(ctrlAltSpace, Shortcuts::Slot::toggle), std::nullopt);
    EXPECT_EQ(state_.shortcut(Shortcuts::Slot::toggle), ctrlAltSpace);
    ASSERT_EQ(state_.setShortcut(std::nullopt, Shortcuts::Slot::toggle), std::nullopt);
    EXPECT_EQ(state_.shortcut(Shortcuts::Slot::toggle), std::nullopt);
    // Reads the stored defaults directly, past the state, to show that switching off was saved and
    // not only displayed.
    EXPECT_EQ(Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults_), std::nullopt);

    // The toggle is already off, so hold is the last shortcut left, and turning it off is refused.
    // The returned text is also published together with its slot, and the hold shortcut stays as
    // it was. The order matters: the test depends on the toggle having been cleared first.
    const std::optional<std::string> refusal = state_.setShortcut(std::nullopt, Shortcuts::Slot::hold);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(state_.shortcutRefusal.get(), (ShortcutRefusal{Shortcuts::Slot::hold, *refusal}));
    EXPECT_TRUE(state_.shortcut(Shortcuts::Slot::hold).has_value());
}

TEST_F(ShortcutSettingsTest, RecordingWithoutTrustIsRefusedAndLeavesTheRecordingSlot) {
    // Started while still trusted, so a recording is running when the trust is withdrawn.
    state_.beginRecording(Shortcuts::Slot::hold);
    trust_->setTrusted(false);

    state_.beginRecording(Shortcuts::Slot::toggle);
    // The refused start neither replaces nor ends the running recording: the slot stays hold,
    // while the refusal carries toggle, the slot that was asked for.
    EXPECT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::hold);
    EXPECT_EQ(state_.shortcutRefusal.get(),
              (ShortcutRefusal{Shortcuts::Slot::toggle,
                               "Allow Accessibility in Settings to change the shortcut."}));
}

// Under Wayland the grant is the desktop's shortcut permission, and the refusal names that one.
TEST_F(ShortcutSettingsTest, TheRefusalNamesTheDesktopsOwnPermission) {
    struct ShortcutPortalTrust final : platform::AccessibilityTrust {
        bool isTrusted() override { return false; }
        std::string permissionName() const override { return "Global Shortcuts"; }
    };
    // Takes the place of the fixture's trust for the one call that needs it.
    platform::AccessibilityTrust::install(std::make_shared<ShortcutPortalTrust>());
    state_.beginRecording(Shortcuts::Slot::hold);
    // The refusal's text was made during beginRecording, so putting the fixture's trust back
    // before the check does not change it.
    platform::AccessibilityTrust::install(trust_);
    EXPECT_EQ(state_.shortcutRefusal.get(),
              (ShortcutRefusal{Shortcuts::Slot::hold,
                               "Allow Global Shortcuts in Settings to change the shortcut."}));
}

// sway, GNOME: nothing to allow; the refusal says where the command is bound instead.
TEST_F(ShortcutSettingsTest, WhereTheDesktopGivesAppsNoShortcutRecordingIsRefusedWithTheCommandsPlace) {
    // The process is still trusted here, so the refusal comes from the command road alone, and no
    // recording starts.
    state_.shortcutAccess.set(
        {platform::ShortcutRoad::command, platform::DesktopFamily::gnome, std::nullopt});
    state_.beginRecording(Shortcuts::Slot::toggle);
    EXPECT_EQ(state_.recordingSlot.get(), std::nullopt);
    EXPECT_EQ(state_.shortcutRefusal.get(),
              (ShortcutRefusal{
                  Shortcuts::Slot::toggle,
                  "No app shortcuts here: bind \u201ctamsel dictation toggle\u201d in Settings, Keyboard"}));
}

// The pill names a command whole, as the desktop's settings take it: the one its setup words suggest.
TEST(ShortcutAccessTest, ThePillNamesAWholeCommandAndWhereToBindIt) {
    using platform::DesktopFamily;
    // sway's message names a start and a stop command, which fits a config where a key's press and
    // its release can be bound separately. The other families get the single toggle command and
    // differ in the place to bind it. The curly quotes and apostrophes are part of the expected
    // text.
    const std::vector<std::pair<DesktopFamily, std::string>> cases = {
        {DesktopFamily::gnome,
         "No app shortcuts here: bind \u201ctamsel dictation toggle\u201d in Settings, Keyboard"},
        {DesktopFamily::kde,
         "No app shortcuts here: bind \u201ctamsel dictation toggle\u201d in System Settings"},
        {DesktopFamily::sway, "No app shortcuts here: bind \u201ctamsel dictation start\u201d and "
                              "\u201ctamsel dictation stop\u201d in sway\u2019s config"},
        {DesktopFamily::other,
         "No app shortcuts here: bind \u201ctamsel dictation toggle\u201d in your desktop\u2019s settings"},
    };
    for (const auto& [family, message] : cases) {
        EXPECT_EQ(ShortcutAccess({platform::ShortcutRoad::command, family, std::nullopt}).pillMessage(),
                  message);
    }
}

// Where the desktop holds the keys, a key cap and the home page's reminder name what it bound, or the whole
// command and where to bind it; never the app's own shortcut, which presses nothing there.
TEST(ShortcutAccessTest, KeycapsAndTheHomeReminderNameWhatTheDesktopBound) {
    using platform::DesktopFamily;
    using platform::ShortcutRoad;
    using Keycap = ShortcutAccess::Keycap;
    using Hint = ShortcutAccess::DictateHint;
    // Passed to keycap() in all the cases, yet only the X11 one gives it back. In the others the
    // expected cap leaves it out, even where nothing is bound.
    const Shortcut rightCtrl = *Shortcut::fromSpec("right-ctrl");
    // Bindings map a slot's name to the trigger text the desktop reported, which is shown as it
    // stands and not parsed into a Shortcut.
    const std::map<std::string, std::string> holdBound{{"hold", "Ctrl+Alt+D"}};
    const std::map<std::string, std::string> toggleBound{{"toggle", "Ctrl+Alt+Space"}};
    // A missing map and an empty one mean different things. With nullopt the portal has not
    // answered yet, and the hint speaks of the desktop's shortcut in general; with an empty map it
    // has answered that nothing is bound, and the hint names the command to bind.
    const struct {
        const char* name;
        ShortcutAccess access;
        Keycap holdCap;
        // nullopt means no reminder from the desktop's side, as on X11, where the key tap serves
        // the app's own shortcut.
        std::optional<Hint> hint;
    } cases[] = {
        {"X11", {ShortcutRoad::keyTap, DesktopFamily::other, std::nullopt}, {rightCtrl, ""}, std::nullopt},
        {"KDE, hold bound",
         {ShortcutRoad::portal, DesktopFamily::kde, holdBound},
         {std::nullopt, "Ctrl+Alt+D"},
         Hint{"Hold to dictate", {std::nullopt, "Ctrl+Alt+D"}}},
        {"KDE, toggle bound",
         {ShortcutRoad::portal, DesktopFamily::kde, toggleBound},
         {},
         Hint{"Press to dictate", {std::nullopt, "Ctrl+Alt+Space"}}},
        {"KDE, before the portal answers",
         {ShortcutRoad::portal, DesktopFamily::kde, std::nullopt},
         {},
         Hint{"Dictate with your desktop\u2019s shortcut", {}}},
        {"KDE, nothing bound",
         {ShortcutRoad::portal, DesktopFamily::kde, std::map<std::string, std::string>{}},
         {},
         Hint{"To dictate, bind \u201ctamsel dictation toggle\u201d in System Settings", {}}},
        {"sway",
         {ShortcutRoad::command, DesktopFamily::sway, std::nullopt},
         {},
         Hint{"To dictate, bind \u201ctamsel dictation start\u201d and \u201ctamsel dictation stop\u201d in "
              "sway\u2019s config",
              {}}},
        {"GNOME",
         {ShortcutRoad::command, DesktopFamily::gnome, std::nullopt},
         {},
         Hint{"To dictate, bind \u201ctamsel dictation toggle\u201d in Settings, Keyboard", {}}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // The cap is asked for the hold slot only. With just the toggle bound it is therefore
        // empty, while the hint beside it turns to the toggle and says "Press to dictate" with
        // Ctrl+Alt+Space.
        EXPECT_EQ(item.access.keycap(Shortcuts::Slot::hold, rightCtrl), item.holdCap);
        EXPECT_EQ(item.access.dictateHint(), item.hint);
    }
}

TEST_F(ShortcutSettingsTest, ARefusedCombinationKeepsRecordingAndTheNextAcceptedOneEndsIt) {
    state_.beginRecording(Shortcuts::Slot::toggle);
    // A plain letter would type into the text field, so it is refused. The recorder stays active,
    // and the next keys go to the same recording.
    typeOnTapThread({keys::a});
    EXPECT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::toggle);
    // An assertion that stops the test, because the next lines dereference the optional.
    ASSERT_TRUE(state_.shortcutRefusal.get().has_value());
    EXPECT_EQ(state_.shortcutRefusal.get()->slot, Shortcuts::Slot::toggle);
    EXPECT_EQ(state_.shortcutRefusal.get()->message,
              "Add Ctrl, Alt, or Super, so the shortcut doesn't type.");

    // The left-hand keys are pressed, yet the result equals ctrlAltSpace, which is built from
    // general Ctrl and Alt flags: in a combination the side of the modifier does not count.
    // Accepting it also clears the earlier refusal.
    typeOnTapThread({keys::leftCtrl, keys::leftAlt, keys::space});
    EXPECT_EQ(state_.recordingSlot.get(), std::nullopt);
    EXPECT_EQ(state_.shortcutRefusal.get(), std::nullopt);
    EXPECT_EQ(state_.toggleShortcut.get(), ctrlAltSpace);
    EXPECT_EQ(Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults_), ctrlAltSpace);
    EXPECT_EQ(ShortcutRecorder::active(), nullptr);
}

TEST_F(ShortcutSettingsTest, StoringTheOtherSlotKeepsTheRecording) {
    state_.beginRecording(Shortcuts::Slot::hold);
    // Storing a shortcut is accepted in the middle of a recording and touches only its own slot.
    // The hold recording is left running, and the fixture's destructor ends it.
    EXPECT_EQ(state_.setShortcut(ctrlAltSpace, Shortcuts::Slot::toggle), std::nullopt);
    EXPECT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::hold);
    EXPECT_NE(ShortcutRecorder::active(), nullptr);
}

// The recorder a new recording replaces reports its cancel late, on the main queue; it must not end the
// new one.
TEST_F(ShortcutSettingsTest, SwitchingSlotsWhileRecordingEndsNothingButTheFirstRecording) {
    state_.beginRecording(Shortcuts::Slot::hold);
    state_.beginRecording(Shortcuts::Slot::toggle);
    // Lets the first recorder's late cancel run. Without this the check below would pass before
    // the cancel had any chance to clear the new slot.
    settle();
    EXPECT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::toggle);

    // Escape cancels the second recording and the slot empties, so a cancel from the current
    // recorder still counts where the replaced one's did not.
    typeOnTapThread({keys::escape});
    EXPECT_EQ(state_.recordingSlot.get(), std::nullopt);
}

} // namespace
} // namespace tamsel::app::testing
