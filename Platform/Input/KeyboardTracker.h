#pragma once

#include <bitset>
#include <cstdint>

#include "Platform/Input/KeyEvent.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace platform {

// Turns the presses and releases of physical keys, as a keyboard reports them, into key events: the
// modifier keys and Caps Lock change the flags, every other key goes down and up; a press of a key that
// is already down is its auto-repeat. The flags are those of the modifier keys now down. Not thread-safe.
class KeyboardTracker {
public:
    struct Update {
        KeyEventType type;
        KeyEvent event;
    };

    Update press(std::int64_t keyCode);
    Update release(std::int64_t keyCode);

    bool isDown(std::int64_t keyCode) const;
    std::uint64_t flags() const { return flags_; }
    // Every key up, as after the keyboard was lost.
    void reset();

private:
    static constexpr std::size_t keyCount =
        VirtualKeyCodes::firstUnpositioned + VirtualKeyCodes::evdevCodeCount;

    Update change(std::int64_t keyCode, bool down);

    std::bitset<keyCount> down_;
    std::uint64_t flags_ = 0;
};

} // namespace platform
