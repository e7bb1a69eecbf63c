/*
 * Turns a key chord into the text the shortcut portal reads, and holds the keysyms of the modifier
 * keys.
 */
#include "Platform/Desktop/Portal/PortalKeysyms.h"

#include <xkbcommon/xkbcommon.h>

#include <utility>

#include "Platform/Desktop/Shared/XkbKeysyms.h"
#include "Platform/Input/EventFlags.h"

namespace platform::PortalKeysyms {
namespace {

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

const ModifierKeysym (&modifierKeysyms())[4] {
    return portalModifierKeysyms;
}

// PortalKeyTap leaves out the preferred trigger when this is empty, so a key without a keysym or a
// name is still requested, just with no keys suggested.
std::string trigger(const KeyChord& chord) {
    const std::optional<std::uint32_t> sym = XkbKeysyms::keysym(chord.keyCode);
    if (!sym) {
        return {};
    }
    char name[64];
    if (xkb_keysym_get_name(*sym, name, sizeof name) <= 0) {
        return {};
    }
    std::string text;
    // The table sets the order of the prefixes: option and control with the space key give
    // "CTRL+ALT+space".
    for (const auto& [flag, modifier] : triggerModifiers) {
        if ((chord.modifiers & flag) != 0) {
            text += modifier;
            text += '+';
        }
    }
    return text + name;
}

} // namespace platform::PortalKeysyms
