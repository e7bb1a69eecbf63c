#pragma once

#include <string>

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"

namespace tamsel::app {

// Why setting a dictation shortcut was refused, and for which slot.
struct ShortcutRefusal {
    Shortcuts::Slot slot = Shortcuts::Slot::hold;
    std::string message;

    friend bool operator==(const ShortcutRefusal&, const ShortcutRefusal&) = default;
};

} // namespace tamsel::app
