/*
 * Checks Shortcut as a value: how it is written as keycaps, text and spec, how a spec is parsed
 * back, which modifiers it keeps, and when a Slot refuses it. Most tests run a table of cases
 * through one or two methods and label failures with the case. Labels and system-shortcut answers
 * come from services installed for the whole process, so the fixture swaps in fakes before each
 * test and removes them afterwards. The slot test at the end needs neither and runs without the
 * fixture.
 */
#include <gtest/gtest.h>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Dictation/Shortcuts/ShortcutKeys.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Testing/FakeInputServices.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"

namespace tamsel {
namespace {

namespace keys = testing::keys;

namespace flags = platform::EventFlags;
using Shortcuts::Slot;

// Key labels read the installed keyboard layout, and system shortcuts the installed check; each test
// gets fakes of its own.
class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::KeyboardLayout::install(layout);
        platform::SystemShortcuts::install(system);
        // Only these two keys type anything by default; a test that needs other characters adds
        // them to the layout itself.
        layout->setCharacter(keys::a, "a");
        layout->setCharacter(keys::k, "k");
    }
    void TearDown() override {
        // Without this, the next test in the process could read this test's characters and taken
        // shortcuts.
        platform::KeyboardLayout::install(nullptr);
        platform::SystemShortcuts::install(nullptr);
    }

    // The fixture keeps its own pointers so that a test can change the fakes after they are
    // installed.
    std::shared_ptr<platform::FakeKeyboardLayout> layout = std::make_shared<platform::FakeKeyboardLayout>();
    std::shared_ptr<platform::FakeSystemShortcuts> system = std::make_shared<platform::FakeSystemShortcuts>();
};

// The expected spec also labels a failed case, so it should be different in each row.
struct FormCase {
    Shortcut shortcut;
    std::vector<std::string> keycaps;
    std::string text;
    std::string spec;
};

// Modifiers come out in the fixed order fn, Ctrl, Alt, Shift, Super, however the mask was
// combined: Super with Shift gives "Shift+Super+A". The spec uses names of its own, such as "opt",
// "cmd" and "help" for Insert. Both Shift keys show the same cap, and only the spec "right-shift"
// tells 60 from 56.
TEST_F(ShortcutTest, CapsTextAndTextForm) {
    const std::vector<FormCase> cases{
        {Shortcut(62, 0), {"Right Ctrl"}, "Right Ctrl", "right-ctrl"},
        {Shortcut(61, 0), {"Right Alt"}, "Right Alt", "right-opt"},
        {Shortcut(54, 0), {"Right Super"}, "Right Super", "right-cmd"},
        {Shortcut(59, 0), {"Ctrl"}, "Ctrl", "ctrl"},
        {Shortcut(58, 0), {"Alt"}, "Alt", "opt"},
        {Shortcut(55, 0), {"Super"}, "Super", "cmd"},
        {Shortcut(56, 0), {"Shift"}, "Shift", "shift"},
        {Shortcut(60, 0), {"Shift"}, "Shift", "right-shift"},
        {Shortcut::fn(), {"fn"}, "Fn", "fn"},
        {Shortcut::fnSpace(), {"fn", "Space"}, "Fn+Space", "fn+space"},
        {Shortcut(keys::space, keys::ctrl | keys::alt),
         {"Ctrl", "Alt", "Space"},
         "Ctrl+Alt+Space",
         "ctrl+opt+space"},
        {Shortcut(keys::a, keys::super | keys::shift),
         {"Shift", "Super", "A"},
         "Shift+Super+A",
         "shift+cmd+a"},
        {Shortcut(keys::a, keys::fnFlag | keys::ctrl | keys::alt | keys::shift | keys::super),
         {"fn", "Ctrl", "Alt", "Shift", "Super", "A"},
         "Fn+Ctrl+Alt+Shift+Super+A",
         "fn+ctrl+opt+shift+cmd+a"},
        {Shortcut(keys::f5, keys::super), {"Super", "F5"}, "Super+F5", "cmd+f5"},
        {Shortcut(keys::insert, keys::ctrl | keys::alt),
         {"Ctrl", "Alt", "Insert"},
         "Ctrl+Alt+Insert",
         "ctrl+opt+help"},
        {Shortcut(keys::escape, keys::super), {"Super", "esc"}, "Super+esc", "cmd+escape"},
        {Shortcut(300, keys::ctrl | keys::alt),
         {"Ctrl", "Alt", "key 300"},
         "Ctrl+Alt+key 300",
         "ctrl+opt+key300"},
    };
    for (const FormCase& item : cases) {
        EXPECT_EQ(item.shortcut.keycaps(), item.keycaps) << item.spec;
        EXPECT_EQ(item.shortcut.text(), item.text) << item.spec;
        EXPECT_EQ(item.shortcut.spec(), item.spec) << item.spec;
    }
}

TEST_F(ShortcutTest, KeyLabels) {
    // These four characters set up the fallbacks. A fixed label such as "Space" comes first, then
    // the layout's character in upper case, then the key's name, and last "key" with the number.
    // Key 2 types only white space, so it falls through to its name "D", while key 50 has no name
    // and shows what it types.
    layout->setCharacter(1, "ß");
    layout->setCharacter(2, " \n");
    layout->setCharacter(3, "");
    layout->setCharacter(50, "`");
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {keys::space, "Space"},
        {36, "↩"},
        {keys::escape, "esc"},
        {keys::left, "←"},
        {keys::f5, "F5"},
        {90, "F20"},
        {keys::a, "A"}, // what the layout types, in upper case
        {1, "SS"},      // upper case may be longer
        {2, "D"},       // blank: the key's name
        {3, "F"},       // nothing typed: the name
        {50, "`"},      // no name, but the layout types something
        {4, "H"},       // the layout knows nothing: the name
        {42, "key 42"}, // no label, no name, no character
        {-7, "key -7"}, // codes no key has do not stop anything
        {1 << 20, "key 1048576"},
    };
    for (const auto& [keyCode, label] : cases) {
        EXPECT_EQ(Shortcut::keyLabel(keyCode), label) << keyCode;
    }
}

TEST_F(ShortcutTest, NormalisationKeepsOnlyTheShortcutsOwnModifiers) {
    // A modifier key alone keeps nothing, whatever the flags.
    EXPECT_EQ(Shortcut(62, keys::ctrl | 0x2000).modifiers(), 0u);
    // Device bits, Caps Lock and the keypad bit never count; keys::fnFlag counts unless the key carries it
    // itself.
    EXPECT_EQ(Shortcut(keys::a, keys::fnFlag | keys::ctrl | 0x10000 | 0x200000 | 0x2).modifiers(),
              keys::fnFlag | keys::ctrl);
    // Arrow and function keys carry the fn bit by themselves, so it says nothing about the fn key
    // being held: fn and Ctrl with the left arrow leaves just Ctrl.
    EXPECT_EQ(Shortcut(keys::left, keys::fnFlag | keys::ctrl).modifiers(), keys::ctrl);
    EXPECT_EQ(Shortcut(keys::f5, keys::fnFlag).modifiers(), 0u);
    // stored() skips normalisation. The constructor would reduce the same arguments to no
    // modifiers.
    EXPECT_EQ(Shortcut::stored(62, keys::ctrl).modifiers(), keys::ctrl);
    // These are the flags to expect while the shortcut is held. For key 62 that is Ctrl's bit plus
    // 0x2000, although its modifiers() is 0; for an ordinary key it is just its modifiers.
    EXPECT_EQ(Shortcut(62, 0).pressedFlags(), keys::ctrl | 0x2000);
    EXPECT_EQ(Shortcut::fn().pressedFlags(), keys::fnFlag);
    EXPECT_EQ(Shortcut(keys::space, keys::ctrl | keys::alt).pressedFlags(), keys::ctrl | keys::alt);
    EXPECT_TRUE(Shortcut(54, 0).isModifierKey());
    EXPECT_FALSE(Shortcut(keys::space, 0).isModifierKey());
}

// Case is ignored, empty parts are skipped and repeated modifiers merge, so "ctrl++space+" reads
// as Ctrl with Space. The parsed result is normalised too, which is why "fn+left" equals the plain
// left arrow. A right-side name is accepted only by itself, and "ctrl+shift" fails because it has
// no key. "ctrl+key300" fails as well, so the spec of a key without a name cannot be read back.
TEST_F(ShortcutTest, ParsingTheTextForm) {
    const std::vector<std::pair<std::string, std::optional<Shortcut>>> cases{
        {"Ctrl+Opt+A", Shortcut(keys::a, keys::ctrl | keys::alt)},
        {"fn+space", Shortcut::fnSpace()},
        {"right-opt", Shortcut(61, 0)},
        {"shift", Shortcut(56, 0)},
        {"fn", Shortcut::fn()},
        {"F5", Shortcut(keys::f5, 0)},
        {"fn+left", Shortcut(keys::left, 0)},
        {"ctrl++space+", Shortcut(keys::space, keys::ctrl)},
        {"ctrl+ctrl+k", Shortcut(keys::k, keys::ctrl)},
        {"cmd+right-opt", std::nullopt},
        {"right-opt+a", std::nullopt},
        {"hyper+a", std::nullopt},
        {"ctrl+shift", std::nullopt},
        {"ctrl+key300", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Shortcut::fromSpec(text), expected) << text;
    }
    // Every named key reads back from its own text form.
    for (std::int64_t keyCode = 0; keyCode < 128; ++keyCode) {
        // Codes with neither a name nor a modifier role are skipped, since their "key" plus number
        // form does not parse.
        if (ShortcutKeys::keyName(keyCode) || ShortcutKeys::modifierKey(keyCode)) {
            // For a modifier key the constructor drops Ctrl and Alt, so there it is the lone form
            // that makes the round trip.
            const Shortcut shortcut(keyCode, keys::ctrl | keys::alt);
            EXPECT_EQ(Shortcut::fromSpec(shortcut.spec()), shortcut) << shortcut.spec();
        }
    }
}

// An empty refusal means the slot accepts the shortcut.
struct RefusalCase {
    Shortcut shortcut;
    Slot slot;
    std::optional<std::string> refusal;
};

TEST_F(ShortcutTest, Refusals) {
    system->setTaken({keys::k, keys::ctrl | keys::super}, true);
    system->setTaken({keys::a, keys::fnFlag | keys::shift}, true);
    // Marked as taken on purpose: the table still expects no refusal for it, which shows that the
    // system check is not used for fn with a digit.
    system->setTaken({keys::one, keys::fnFlag | keys::shift}, true);
    // Expected for a lone left Alt, left Ctrl or right Shift in the hold slot. Right Shift is
    // refused although it is on the right; Alt, Super and Ctrl pass there.
    const std::string rightSide =
        "Use a right-side Alt, Super, or Ctrl, so Ctrl+C and the like don't start the mic.";
    // Shift does not count as enough, so Shift+K gets this text as well, and so does F5 alone.
    const std::string types = "Add Ctrl, Alt, or Super, so the shortcut doesn't type.";
    // The rows also fix which rule answers. Ctrl+K and Ctrl+Shift+K are left to the app, but
    // adding Alt or Super lifts that rule: Ctrl+Alt+K passes, and Ctrl+Super+K gets as far as the
    // system check, where it is found taken. Escape is refused in both slots, with or without
    // Super.
    const std::vector<RefusalCase> cases{
        {Shortcut(keys::escape, keys::super), Slot::hold, "Esc cancels dictation."},
        {Shortcut(keys::escape, 0), Slot::toggle, "Esc cancels dictation."},
        {Shortcut::fn(), Slot::toggle,
         "Toggle needs a key with its modifiers, so a stray tap can't leave the mic on."},
        {Shortcut(62, 0), Slot::toggle,
         "Toggle needs a key with its modifiers, so a stray tap can't leave the mic on."},
        {Shortcut(58, 0), Slot::hold, rightSide},
        {Shortcut(59, 0), Slot::hold, rightSide},
        {Shortcut(60, 0), Slot::hold, rightSide},
        {Shortcut(61, 0), Slot::hold, std::nullopt},
        {Shortcut(62, 0), Slot::hold, std::nullopt},
        {Shortcut(54, 0), Slot::hold, std::nullopt},
        {Shortcut::fn(), Slot::hold, std::nullopt},
        {Shortcut(keys::a, keys::fnFlag | keys::shift), Slot::toggle,
         "fn with a letter is a system shortcut."},
        // keys::fnFlag with anything but a letter is never checked against the system's shortcuts.
        {Shortcut(keys::one, keys::fnFlag | keys::shift), Slot::toggle, std::nullopt},
        {Shortcut::fnSpace(), Slot::toggle, std::nullopt},
        {Shortcut(keys::k, keys::ctrl | keys::shift), Slot::toggle,
         "Ctrl shortcuts belong to the app you're in. Add Alt or Super."},
        {Shortcut(keys::k, keys::ctrl), Slot::hold,
         "Ctrl shortcuts belong to the app you're in. Add Alt or Super."},
        {Shortcut(keys::k, keys::super | keys::shift), Slot::toggle, std::nullopt},
        {Shortcut(keys::k, keys::super), Slot::hold, std::nullopt},
        {Shortcut(keys::k, 0), Slot::toggle, types},
        {Shortcut(keys::k, keys::shift), Slot::hold, types},
        {Shortcut(keys::f5, 0), Slot::toggle, types},
        {Shortcut(keys::k, keys::ctrl | keys::super), Slot::toggle, "Ctrl+Super+K is a system shortcut."},
        {Shortcut(keys::k, keys::ctrl | keys::alt), Slot::toggle, std::nullopt},
    };
    for (const RefusalCase& item : cases) {
        // The slot belongs in the message because the same shortcut can appear for both slots with
        // different results, as 62 does.
        EXPECT_EQ(item.shortcut.refusal(item.slot), item.refusal)
            << item.shortcut.spec() << " for " << item.slot.rawValue();
    }
}

TEST_F(ShortcutTest, ASystemShortcutIsOneAnotherProgramHolds) {
    const Shortcut ctrlAltSpace(keys::space, keys::ctrl | keys::alt);
    EXPECT_FALSE(ctrlAltSpace.isSystemShortcut());
    system->setTaken({keys::space, keys::ctrl | keys::alt}, true);
    EXPECT_TRUE(ctrlAltSpace.isSystemShortcut());
    EXPECT_EQ(ctrlAltSpace.refusal(Slot::toggle), "Ctrl+Alt+Space is a system shortcut.");
    // The same Shortcut object changes its answer once the key is released, so the result must be
    // asked for each time and not remembered.
    system->setTaken({keys::space, keys::ctrl | keys::alt}, false);
    EXPECT_EQ(ctrlAltSpace.refusal(Slot::toggle), std::nullopt);
    // Modifier keys alone are never asked about.
    system->setTaken({62, 0}, true);
    EXPECT_FALSE(Shortcut(62, 0).isSystemShortcut());
}

TEST(ShortcutSlotTests, RawValuesNamesAndLinuxDefaults) {
    EXPECT_EQ(Slot(Slot::hold).rawValue(), "hold");
    EXPECT_EQ(Slot(Slot::toggle).rawValue(), "toggle");
    EXPECT_EQ(Slot::fromRawValue("toggle"), Slot::toggle);
    // Raw values must match in case; there is no fallback for a near miss.
    EXPECT_EQ(Slot::fromRawValue("Hold"), std::nullopt);
    EXPECT_EQ(Slot(Slot::hold).name(), "Hold to talk");
    EXPECT_EQ(Slot(Slot::toggle).name(), "Toggle");
    EXPECT_EQ(Slot(Slot::hold).defaultShortcut(), Shortcut::stored(62, 0));
    // 0xC0000 is the Control and Option bits together, so this is Ctrl+Alt+Space written as raw
    // numbers.
    EXPECT_EQ(Slot(Slot::toggle).defaultShortcut(), Shortcut::stored(49, 0xC0000));
    // The key is "shortcut." followed by the raw value, so changing a raw value would leave
    // shortcuts already stored under the old key unread.
    EXPECT_EQ(Slot(Slot::toggle).defaultsKey(), "shortcut.toggle");
}

} // namespace
} // namespace tamsel
