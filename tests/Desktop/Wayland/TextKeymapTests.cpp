// The keymaps made for a text compile as a compositor compiles them, and each key types its character.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include "Platform/Desktop/Shared/XkbKeysyms.h"
#include "Platform/Desktop/Wayland/TextKeymap.h"
#include "Platform/Foundation/Utf8.h"

namespace platform {
namespace {

// Characters for which textKeysym gives nothing are left out without a sign, so a caller that
// needs the whole text covered has to check the length of the result.
std::vector<std::uint32_t> keysymsOf(const std::string& text) {
    std::vector<std::uint32_t> keysyms;
    for (const char32_t character : codePoints(text)) {
        if (const std::optional<std::uint32_t> keysym = XkbKeysyms::textKeysym(character)) {
            keysyms.push_back(*keysym);
        }
    }
    return keysyms;
}

// Every key of every run, read back through xkbcommon, gives the keysyms in order.
std::vector<std::uint32_t> typedBy(const std::vector<TextKeymap>& runs) {
    // Runs are read in order into one list, so a wrong split shows up as a wrong sequence.
    std::vector<std::uint32_t> typed;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    for (const TextKeymap& run : runs) {
        xkb_keymap* keymap = xkb_keymap_new_from_string(context, run.text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
        EXPECT_NE(keymap, nullptr) << run.text;
        // A keymap that does not compile adds nothing, which also leaves the list short for the
        // caller's comparison.
        if (!keymap) {
            continue;
        }
        xkb_state* state = xkb_state_new(keymap);
        for (const std::uint32_t key : run.keys) {
            // Run keys are evdev codes, and XKB keycodes lie 8 higher: key 30 is looked up as 38.
            // The state is never told of a modifier, so each character must be on its key's
            // unshifted level.
            typed.push_back(xkb_state_key_get_one_sym(state, key + 8));
        }
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return typed;
}

TEST(TextKeymapTest, EachCharacterTypesOnAKeyOfItsOwn) {
    const std::vector<std::uint32_t> keysyms = keysymsOf("Grüße, 東京!\nnaïve\tcafé €5");
    // The text has 24 code points, newline and tab included, so 24 keysyms mean that none was
    // dropped.
    EXPECT_EQ(keysyms.size(), 24u);
    EXPECT_EQ(keysyms[8], 0x01000000u + 0x4eac) << "a character X names no keysym for types as Unicode";
    const std::vector<TextKeymap> runs = TextKeymap::forKeysyms(keysyms);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(typedBy(runs), keysyms);
}

TEST(TextKeymapTest, MoreCharactersThanOneKeymapHoldsTypeInRuns) {
    std::vector<std::uint32_t> keysyms;
    for (std::uint32_t character = 0x4e00; character < 0x4e00 + TextKeymap::capacity + 20; ++character) {
        keysyms.push_back(0x01000000u + character);
    }
    // The first character comes again after capacity + 20 different ones. Order has to hold across
    // the runs, so the last run needs a key for it too, although an earlier keymap already had
    // one.
    keysyms.push_back(keysyms.front());
    const std::vector<TextKeymap> runs = TextKeymap::forKeysyms(keysyms);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(typedBy(runs), keysyms);
}

} // namespace
} // namespace platform
