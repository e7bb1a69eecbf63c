#pragma once

#include <cstdint>
#include <string>

#include "Platform/Input/KeyTap.h"

// Chords as the portals take them: keysyms (Shared/XkbKeysyms) for the keys, and the shortcut portal's
// trigger syntax.
namespace platform::PortalKeysyms {

// The left modifier keys' keysyms for the EventFlags bits, in the order they are pressed.
struct ModifierKeysym {
    std::uint64_t flag;
    std::uint32_t keysym;
};
const ModifierKeysym (&modifierKeysyms())[4];

// The chord in the shortcut portal's trigger syntax ("CTRL+ALT+space", "Control_R" for a modifier key on
// its own); empty when the key has no keysym.
std::string trigger(const KeyChord& chord);

} // namespace platform::PortalKeysyms
