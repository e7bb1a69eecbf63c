/*
 * Translates between key codes, X keysyms and characters. Key codes go through evdev codes into a
 * US keymap compiled on first use, and the reverse direction searches with the forward one, so the
 * two agree. Characters need no keymap.
 */
#include "Platform/Desktop/Shared/XkbKeysyms.h"

#include <xkbcommon/xkbcommon.h>

#include "Platform/Input/VirtualKeyCodes.h"

namespace platform::XkbKeysyms {
namespace {

// X keycodes are evdev codes plus 8: the A key is 30 in evdev and 38 here.
constexpr int xkbKeycodeOffset = 8;

struct UsKeymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;

    UsKeymap() {
        // Keeps the XKB_DEFAULT_ environment variables from changing the layout.
        context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        if (context) {
            const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
            keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
    }
    // Both calls accept null, so a failed construction needs no special case.
    ~UsKeymap() {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};

// Compiled once: the keymap never changes, and lookups only read it.
const UsKeymap& usKeymap() {
    static const UsKeymap keymap;
    return keymap;
}

} // namespace

std::optional<std::uint32_t> keysym(std::int64_t keyCode) {
    const std::optional<int> evdev = VirtualKeyCodes::toEvdev(keyCode);
    if (!evdev || !usKeymap().keymap) {
        return std::nullopt;
    }
    const xkb_keysym_t* syms = nullptr;
    // Layout 0, level 0 is the key without Shift: the A key gives the keysym of "a".
    const int count =
        xkb_keymap_key_get_syms_by_level(usKeymap().keymap, *evdev + xkbKeycodeOffset, 0, 0, &syms);
    if (count < 1 || syms[0] == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    return syms[0];
}

std::optional<std::int64_t> keyCode(std::uint32_t wanted) {
    // Where two keys type the same keysym, the lowest evdev code wins. A keysym that needs Shift
    // is not found, and neither is any when the keymap failed to compile.
    for (int evdev = 1; evdev < VirtualKeyCodes::evdevCodeCount; ++evdev) {
        const std::optional<std::int64_t> code = VirtualKeyCodes::fromEvdev(evdev);
        if (code && keysym(*code) == wanted) {
            return code;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> textKeysym(char32_t character) {
    if (character == U'\n') {
        return XKB_KEY_Return;
    }
    if (character == U'\t') {
        return XKB_KEY_Tab;
    }
    // Rules out the remaining control characters, DEL included, and values past Unicode's last
    // code point.
    if (character < 0x20 || (character >= 0x7f && character < 0xa0) || character > 0x10ffff) {
        return std::nullopt;
    }
    const xkb_keysym_t sym = xkb_utf32_to_keysym(character);
    return sym == XKB_KEY_NoSymbol ? std::nullopt : std::optional<std::uint32_t>(sym);
}

} // namespace platform::XkbKeysyms
