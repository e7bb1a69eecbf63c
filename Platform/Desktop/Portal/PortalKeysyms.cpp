#include "Platform/Desktop/Portal/PortalKeysyms.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "Platform/Input/EventFlags.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace platform::PortalKeysyms {
namespace {

constexpr int portalXkbKeycodeOffset = 8;

struct UsKeymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;

    UsKeymap() {
        context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        if (context) {
            const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
            keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
    }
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

constexpr ModifierKeysym portalModifierKeysyms[4] = {
    {EventFlags::control, XKB_KEY_Control_L},
    {EventFlags::option, XKB_KEY_Alt_L},
    {EventFlags::shift, XKB_KEY_Shift_L},
    {EventFlags::command, XKB_KEY_Super_L},
};

constexpr std::pair<std::uint64_t, const char*> triggerModifiers[4] = {
    {EventFlags::control, "CTRL"},
    {EventFlags::option, "ALT"},
    {EventFlags::shift, "SHIFT"},
    {EventFlags::command, "LOGO"},
};

} // namespace

std::optional<std::uint32_t> keysym(std::int64_t keyCode) {
    const std::optional<int> evdev = VirtualKeyCodes::toEvdev(keyCode);
    if (!evdev || !usKeymap().keymap) {
        return std::nullopt;
    }
    const xkb_keysym_t* syms = nullptr;
    const int count =
        xkb_keymap_key_get_syms_by_level(usKeymap().keymap, *evdev + portalXkbKeycodeOffset, 0, 0, &syms);
    if (count < 1 || syms[0] == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    return syms[0];
}

std::optional<std::int64_t> keyCode(std::uint32_t wanted) {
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
    if (character < 0x20 || (character >= 0x7f && character < 0xa0) || character > 0x10ffff) {
        return std::nullopt;
    }
    const xkb_keysym_t sym = xkb_utf32_to_keysym(character);
    return sym == XKB_KEY_NoSymbol ? std::nullopt : std::optional<std::uint32_t>(sym);
}

const ModifierKeysym (&modifierKeysyms())[4] {
    return portalModifierKeysyms;
}

std::string trigger(const KeyChord& chord) {
    const std::optional<std::uint32_t> sym = keysym(chord.keyCode);
    if (!sym) {
        return {};
    }
    char name[64];
    if (xkb_keysym_get_name(*sym, name, sizeof name) <= 0) {
        return {};
    }
    std::string text;
    for (const auto& [flag, modifier] : triggerModifiers) {
        if ((chord.modifiers & flag) != 0) {
            text += modifier;
            text += '+';
        }
    }
    return text + name;
}

} // namespace platform::PortalKeysyms
