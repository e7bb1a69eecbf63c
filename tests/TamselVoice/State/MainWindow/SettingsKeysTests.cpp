// What each key does while the settings card shows, and the held Escape.
#include "TamselVoice/State/MainWindow/SettingsKeys.h"

#include <string>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using Action = SettingsKeys::Action;
using Key = SettingsKeys::Key;
using Phase = SettingsKeys::Phase;

// The defaults make a plain first press with no modifiers and no text. The repeat flag is the last
// parameter here but the third member of the event, so the order changes in the return.
SettingsKeys::Event settingsKey(Key key, Phase phase = Phase::press, SettingsKeys::Modifiers modifiers = {},
                                std::string characters = {}, bool autoRepeat = false) {
    return {key, phase, autoRepeat, modifiers, std::move(characters)};
}

// The four flags are positional: Shift, Ctrl, Alt, Meta.
constexpr SettingsKeys::Modifiers kSettingsShift{true, false, false, false};
constexpr SettingsKeys::Modifiers kSettingsCtrl{false, true, false, false};
constexpr SettingsKeys::Modifiers kSettingsAlt{false, false, true, false};
constexpr SettingsKeys::Modifiers kSettingsMeta{false, false, false, true};
constexpr SettingsKeys::Modifiers kSettingsCtrlAlt{false, true, true, false};

TEST(SettingsKeys, DecidesEachKeyWithTheCardShown) {
    // The last member is the held flag as decide leaves it, each case having started with false.
    struct KeyCase {
        const char* what;
        SettingsKeys::Event event;
        SettingsKeys::Situation situation;
        Action action;
        bool heldAfter;
    };
    // The flags are, in order: the card is shown, a sheet lies over it, a shortcut is being
    // recorded, and the focus is already inside the card. In this test the focus is inside
    // whenever the card is shown, so no case asks for it to be moved.
    const SettingsKeys::Situation shown{true, false, false, true};
    const SettingsKeys::Situation recording{true, false, true, true};
    const SettingsKeys::Situation sheet{true, true, false, true};
    const SettingsKeys::Situation hidden{false, false, false, false};
    // An unmodified Escape is the one key here that sets the held flag, and only when the card
    // uses it; with any single modifier it passes. The listed Ctrl shortcuts are swallowed so that
    // they don't act behind the card, while Ctrl+Left lacks the Alt it needs and passes. A
    // repeated Tab is swallowed, so one press moves the focus by one step. Under a sheet all the
    // listed keys pass.
    for (const KeyCase& item : {
             KeyCase{"Escape closes", settingsKey(Key::escape), shown, Action::dismiss, true},
             KeyCase{"Escape ends a recording", settingsKey(Key::escape), recording, Action::endRecording,
                     true},
             KeyCase{"Shift+Escape", settingsKey(Key::escape, Phase::press, kSettingsShift), shown,
                     Action::pass, false},
             KeyCase{"Ctrl+Escape", settingsKey(Key::escape, Phase::press, kSettingsCtrl), shown,
                     Action::pass, false},
             KeyCase{"Alt+Escape", settingsKey(Key::escape, Phase::press, kSettingsAlt), shown, Action::pass,
                     false},
             KeyCase{"Meta+Escape", settingsKey(Key::escape, Phase::press, kSettingsMeta), shown,
                     Action::pass, false},
             KeyCase{"Escape under a sheet", settingsKey(Key::escape), sheet, Action::pass, false},
             KeyCase{"Escape without the card", settingsKey(Key::escape), hidden, Action::pass, false},
             KeyCase{"Ctrl+F", settingsKey(Key::other, Phase::press, kSettingsCtrl, "f"), shown,
                     Action::swallow, false},
             KeyCase{"Ctrl+N", settingsKey(Key::other, Phase::press, kSettingsCtrl, "n"), shown,
                     Action::swallow, false},
             KeyCase{"Ctrl+[", settingsKey(Key::other, Phase::press, kSettingsCtrl, "["), shown,
                     Action::swallow, false},
             KeyCase{"Ctrl+]", settingsKey(Key::other, Phase::press, kSettingsCtrl, "]"), shown,
                     Action::swallow, false},
             KeyCase{"Ctrl+Alt+Left", settingsKey(Key::leftArrow, Phase::press, kSettingsCtrlAlt), shown,
                     Action::swallow, false},
             KeyCase{"Ctrl+Alt+Right", settingsKey(Key::rightArrow, Phase::press, kSettingsCtrlAlt), shown,
                     Action::swallow, false},
             KeyCase{"Ctrl+Left", settingsKey(Key::leftArrow, Phase::press, kSettingsCtrl), shown,
                     Action::pass, false},
             KeyCase{"N alone", settingsKey(Key::other, Phase::press, {}, "n"), shown, Action::pass, false},
             KeyCase{"Ctrl+N under a sheet", settingsKey(Key::other, Phase::press, kSettingsCtrl, "n"), sheet,
                     Action::pass, false},
             KeyCase{"Ctrl+N without the card", settingsKey(Key::other, Phase::press, kSettingsCtrl, "n"),
                     hidden, Action::pass, false},
             KeyCase{"Tab", settingsKey(Key::tab), shown, Action::traverseForward, false},
             KeyCase{"Shift+Tab", settingsKey(Key::tab, Phase::press, kSettingsShift), shown,
                     Action::traverseBackward, false},
             KeyCase{"held Tab", settingsKey(Key::tab, Phase::press, {}, {}, true), shown, Action::swallow,
                     false},
             KeyCase{"Ctrl+Tab", settingsKey(Key::tab, Phase::press, kSettingsCtrl), shown, Action::pass,
                     false},
             KeyCase{"Alt+Tab", settingsKey(Key::tab, Phase::press, kSettingsAlt), shown, Action::pass,
                     false},
             KeyCase{"Tab under a sheet", settingsKey(Key::tab), sheet, Action::pass, false},
             KeyCase{"Tab release", settingsKey(Key::tab, Phase::release), shown, Action::pass, false},
         }) {
        SCOPED_TRACE(item.what);
        // Declared inside the loop, so an Escape in one case can't affect the next.
        bool held = false;
        // The flag is passed by reference and updated by the call. The state of a held Escape
        // therefore belongs to the caller, which must hand in the same variable for each event.
        EXPECT_EQ(SettingsKeys::decide(item.event, item.situation, held).action, item.action);
        EXPECT_EQ(held, item.heldAfter);
    }
}

TEST(SettingsKeys, SwallowsTheUsedEscapesRepeatsAndReleaseAfterTheCardWent) {
    const SettingsKeys::Situation gone{false, false, false, false};
    bool held = false;
    // This press closes the card and sets the flag. All later events come with the card gone, so
    // the flag is the only thing that can still hold them back.
    ASSERT_EQ(SettingsKeys::decide(settingsKey(Key::escape), {true, false, false, true}, held).action,
              Action::dismiss);
    // X11 repeats a held key as release-press pairs, both flagged.
    for (Phase phase : {Phase::release, Phase::press, Phase::release, Phase::press}) {
        // A release flagged as a repeat must not clear the flag. If it did, the press that follows
        // it would pass, and the content behind would get an Escape that was meant for the card.
        EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::escape, phase, {}, {}, true), gone, held).action,
                  Action::swallow);
        EXPECT_TRUE(held);
    }
    // The release without the repeat flag is the real one. It is swallowed as well, and only then
    // is the flag cleared.
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::escape, Phase::release), gone, held).action,
              Action::swallow);
    EXPECT_FALSE(held);
    // The next Escape reaches the content again.
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::escape), gone, held).action, Action::pass);
    // The press before this one passed and set nothing, so its release passes too: press and
    // release go to the same receiver.
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::escape, Phase::release), gone, held).action,
              Action::pass);
}

TEST(SettingsKeys, AFreshEscapeAfterARecordingEndsClosesTheCard) {
    bool held = false;
    // With a recording under way Escape ends it and leaves the card open, but the key still counts
    // as used and held.
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::escape), {true, false, true, true}, held).action,
              Action::endRecording);
    // The recording is over by now, yet the release is swallowed, since it belongs to the press
    // that ended it. This clears the flag.
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::escape, Phase::release), {true, false, false, true}, held)
                  .action,
              Action::swallow);
    // With the flag cleared and no recording left, the same key now closes the card. It takes two
    // separate presses to end a recording and close.
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::escape), {true, false, false, true}, held).action,
              Action::dismiss);
}

TEST(SettingsKeys, AKeyPressedOutsideTheCardFirstMovesFocusOntoIt) {
    bool held = false;
    // The card is shown, but the last flag says that the focus is elsewhere.
    const SettingsKeys::Situation outside{true, false, false, false};
    // The second member of the decision asks for the focus to be moved. It is separate from the
    // action: the letter still passes and the Tab below still traverses, each with the move added.
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::other, Phase::press, {}, "a"), outside, held),
              (SettingsKeys::Decision{Action::pass, true}));
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::tab), outside, held),
              (SettingsKeys::Decision{Action::traverseForward, true}));
    // The same letter with the focus already inside passes without a move.
    EXPECT_EQ(SettingsKeys::decide(settingsKey(Key::other, Phase::press, {}, "a"), {true, false, false, true},
                                   held),
              (SettingsKeys::Decision{Action::pass, false}));
}

} // namespace
} // namespace tamsel::app
