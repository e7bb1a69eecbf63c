#pragma once

#include <cstdint>

namespace platform {

// What happened on the keyboard. Modifier keys (and Caps Lock) change the flags instead of going down
// and up.
enum class KeyEventType { keyDown, keyUp, flagsChanged };

// One keyboard event as a key tap reports it.
struct KeyEvent {
    // The virtual key code (VirtualKeyCodes.h).
    std::int64_t keyCode = 0;
    // The modifiers held once the event has happened: EventFlags bits plus each held modifier key's
    // device bit (ModifierKeys.h), which tells left from right.
    std::uint64_t flags = 0;
    // A key-down made by the key's auto-repeat rather than by pressing it.
    bool autorepeat = false;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A tap handler's answer: the focused application gets the event, or never sees it.
enum class KeyDisposition { pass, swallow };

} // namespace platform
