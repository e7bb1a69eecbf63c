#pragma once

#include <string>

#include "Platform/Input/KeyTap.h"

namespace platform {

// A shortcut a key tap asks the desktop for, where the desktop owns the bindings (a Wayland session's
// shortcut portal): its name there, by which the tap reports its presses and releases, what it is for, and
// the chord it would like.
struct ShortcutBinding {
    std::string id;
    std::string description;
    KeyChord chord;
    // A modifier key on its own, which a desktop that binds no side of a modifier is asked for as another
    // chord.
    bool modifierKey = false;

    friend bool operator==(const ShortcutBinding&, const ShortcutBinding&) = default;
};

} // namespace platform
