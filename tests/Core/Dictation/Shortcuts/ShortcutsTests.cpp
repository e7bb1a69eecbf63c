/*
 * Checks how Shortcuts keeps one shortcut per slot in a UserDefaults file. set() first looks for a
 * refusal and returns its text; otherwise it writes or removes the slot's value, posts
 * Shortcuts::changed and returns nullopt. shortcut() reads the value back and falls back to the
 * slot's default, so its nullopt means the slot is off. The fixture gives each test a file in a
 * temporary directory and counts the posted changes.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Input/EventFlags.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

namespace keys = testing::keys;

namespace flags = platform::EventFlags;
using Shortcuts::Slot;

class ShortcutsTest : public ::testing::Test {
protected:
    // Reads the raw JSON under the slot's key, which tells "no value" from a stored one where
    // shortcut() would give the default for both.
    std::optional<nlohmann::json> stored(Slot slot) const { return defaults.object(slot.defaultsKey()); }

    // Must be declared before defaults, whose initialiser uses its path; members are also
    // destroyed in reverse order, so the directory outlives defaults.
    testing::TemporaryDirectory directory;
    platform::UserDefaults defaults{directory.path() / "defaults.json"};
    int changes = 0;
    // Declared after changes, so the counter is initialised before the handler can run and is
    // still there when the observation is destroyed.
    platform::NotificationCenter::Observation observation =
        platform::NotificationCenter::defaultCenter().addObserver(std::string(Shortcuts::changed),
                                                                  [this] { ++changes; });
};

TEST_F(ShortcutsTest, NoStoredValueMeansTheSlotsDefault) {
    EXPECT_EQ(Shortcuts::shortcut(Slot::hold, defaults), Shortcut(62, 0));
    EXPECT_EQ(Shortcuts::shortcut(Slot::toggle, defaults), Shortcut(49, flags::control | flags::option));
}

TEST_F(ShortcutsTest, StoredValuesAndWhatTheyReadAs) {
    const Shortcut holdDefault = Slot(Slot::hold).defaultShortcut();
    // An array of exactly two integers is read as key code and mask, and the exact string "off" as
    // a slot turned off. Everything else here gives the default: a wrong length, true or 1.5 in
    // place of an integer, or a mask of 18446744073709551615, although that fits in 64 unsigned
    // bits.
    const std::vector<std::pair<nlohmann::json, std::optional<Shortcut>>> cases{
        {nlohmann::json::array({keys::k, 0x120000}), Shortcut::stored(keys::k, 0x120000)},
        // Taken as they are, not normalised.
        {nlohmann::json::array({62, 0x40000}), Shortcut::stored(62, 0x40000)},
        {nlohmann::json::array({-5, 0}), Shortcut::stored(-5, 0)},
        {"off", std::nullopt},
        {"OFF", holdDefault},
        {nlohmann::json::array({keys::k, 0, 1}), holdDefault},
        {nlohmann::json::array({keys::k}), holdDefault},
        {5, holdDefault},
        {nlohmann::json::array({keys::k, 1.5}), holdDefault},
        {nlohmann::json::array({true, 0}), holdDefault},
        // A negative mask is no mask: unreadable, so the default, and nothing stops.
        {nlohmann::json::array({keys::k, -1}), holdDefault},
        {nlohmann::json::array({keys::k, 18446744073709551615u}), holdDefault},
    };
    for (const auto& [value, expected] : cases) {
        // Written straight to the key, because set() would refuse or never produce many of these
        // values.
        defaults.set("shortcut.hold", value);
        EXPECT_EQ(Shortcuts::shortcut(Slot::hold, defaults), expected) << value.dump();
    }
}

TEST_F(ShortcutsTest, StoringPostsAChangeAndKeepsTheDefaultAsNoValue) {
    const Shortcut superShiftK(keys::k, flags::command | flags::shift);
    EXPECT_EQ(Shortcuts::set(superShiftK, Slot::toggle, defaults), std::nullopt);
    EXPECT_EQ(stored(Slot::toggle), nlohmann::json::array({keys::k, flags::command | flags::shift}));
    EXPECT_EQ(Shortcuts::shortcut(Slot::toggle, defaults), superShiftK);
    EXPECT_EQ(changes, 1);

    // Choosing the default removes the entry instead of storing it, and still counts as a change.
    EXPECT_EQ(Shortcuts::set(Slot(Slot::toggle).defaultShortcut(), Slot::toggle, defaults), std::nullopt);
    EXPECT_EQ(stored(Slot::toggle), std::nullopt);
    EXPECT_EQ(changes, 2);

    EXPECT_EQ(Shortcuts::set(Shortcut(61, 0), Slot::hold, defaults), std::nullopt);
    EXPECT_EQ(stored(Slot::hold), nlohmann::json::array({61, 0}));
    Shortcuts::resetAll(defaults);
    EXPECT_EQ(stored(Slot::hold), std::nullopt);
    // Three accepted calls to set() and one reset make 4; resetAll() posts once, not once per
    // slot.
    EXPECT_EQ(changes, 4);
}

TEST_F(ShortcutsTest, ARefusedChangeStoresNothingAndPostsNothing) {
    const std::vector<std::tuple<Shortcut, Slot, std::string>> cases{
        {Shortcut::fn(), Slot::toggle,
         "Toggle needs a key with its modifiers, so a stray tap can't leave the mic on."},
        {Shortcut(58, 0), Slot::hold,
         "Use a right-side Alt, Super, or Ctrl, so Ctrl+C and the like don't start the mic."},
        {Shortcut(keys::k, flags::control | flags::shift), Slot::toggle,
         "Ctrl shortcuts belong to the app you're in. Add Alt or Super."},
    };
    for (const auto& [shortcut, slot, refusal] : cases) {
        EXPECT_EQ(Shortcuts::set(shortcut, slot, defaults), refusal);
        EXPECT_EQ(stored(slot), std::nullopt);
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(ShortcutsTest, OneSlotMustStayOn) {
    EXPECT_EQ(Shortcuts::set(std::nullopt, Slot::hold, defaults), std::nullopt);
    // Off needs a value of its own, because a missing entry already means the default.
    EXPECT_EQ(stored(Slot::hold), nlohmann::json("off"));
    EXPECT_EQ(Shortcuts::shortcut(Slot::hold, defaults), std::nullopt);
    EXPECT_EQ(Shortcuts::set(std::nullopt, Slot::toggle, defaults),
              "Keep one shortcut on, or there's no way to dictate.");
    // The refused call leaves toggle without an entry, so it stays on with its default, and the
    // count stays at the one change made by hold.
    EXPECT_EQ(stored(Slot::toggle), std::nullopt);
    EXPECT_EQ(changes, 1);
}

TEST_F(ShortcutsTest, TheTwoSlotsNeverShareAShortcut) {
    const Shortcut superShiftK(keys::k, flags::command | flags::shift);
    ASSERT_EQ(Shortcuts::set(superShiftK, Slot::hold, defaults), std::nullopt);
    EXPECT_EQ(Shortcuts::set(superShiftK, Slot::toggle, defaults),
              "That's already the Hold to talk shortcut.");
    // A slot does not clash with itself, so choosing its current shortcut again is allowed.
    EXPECT_EQ(Shortcuts::refusal(superShiftK, Slot::hold, defaults), std::nullopt);
    // Hold has to give the shortcut up before toggle can take it; going back to the default is
    // enough.
    ASSERT_EQ(Shortcuts::set(Slot(Slot::hold).defaultShortcut(), Slot::hold, defaults), std::nullopt);
    ASSERT_EQ(Shortcuts::set(superShiftK, Slot::toggle, defaults), std::nullopt);
    EXPECT_EQ(Shortcuts::set(superShiftK, Slot::hold, defaults), "That's already the Toggle shortcut.");
    // With the other slot off, its shortcut is free.
    ASSERT_EQ(Shortcuts::set(Slot(Slot::toggle).defaultShortcut(), Slot::toggle, defaults), std::nullopt);
    ASSERT_EQ(Shortcuts::set(superShiftK, Slot::hold, defaults), std::nullopt);
    // Turning hold off replaces its stored combination with "off", so nothing is left for toggle
    // to clash with.
    ASSERT_EQ(Shortcuts::set(std::nullopt, Slot::hold, defaults), std::nullopt);
    EXPECT_EQ(Shortcuts::set(superShiftK, Slot::toggle, defaults), std::nullopt);
}

} // namespace
} // namespace tamsel
