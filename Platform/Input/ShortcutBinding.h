#pragma once

#include <cstdint>
#include <string>

#include "Platform/Input/KeyTap.h"

namespace platform {

// A shortcut a key tap asks the desktop for, where the desktop owns the bindings (a Wayland session's
// shortcut portal): its name there, what it is for, the chord it would like, and the key event that its
// press stands for. Its release stands for the key going up, or for the modifier key's flags clearing.
struct ShortcutBinding {
    std::string id;
    std::string description;
    KeyChord chord;
    // A modifier key on its own, reported as flags changing rather than a key going down.
    bool modifierKey = false;
    // The flags of the press's event.
    std::uint64_t pressedFlags = 0;

    friend bool operator==(const ShortcutBinding&, const ShortcutBinding&) = default;
};

} // namespace platform
