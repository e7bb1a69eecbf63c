/*
 * Keeps one bit per key that is down and derives the modifier flags from those bits. Presses and
 * releases share one path, which updates the bit first, so an event carries the flags as they are
 * after it.
 */
#include "Platform/Input/KeyboardTracker.h"

#include "Platform/Input/ModifierKeys.h"

namespace platform {

KeyboardTracker::Update KeyboardTracker::press(std::int64_t keyCode) {
    return change(keyCode, true);
}

KeyboardTracker::Update KeyboardTracker::release(std::int64_t keyCode) {
    return change(keyCode, false);
}

bool KeyboardTracker::isDown(std::int64_t keyCode) const {
    return keyCode >= 0 && static_cast<std::size_t>(keyCode) < keyCount &&
           down_[static_cast<std::size_t>(keyCode)];
}

void KeyboardTracker::reset() {
    down_.reset();
    flags_ = 0;
}

KeyboardTracker::Update KeyboardTracker::change(std::int64_t keyCode, bool down) {
    // Read before the bit is overwritten, or every press would look like an auto-repeat.
    const bool wasDown = isDown(keyCode);
    if (keyCode >= 0 && static_cast<std::size_t>(keyCode) < keyCount) {
        down_[static_cast<std::size_t>(keyCode)] = down;
    }
    const ModifierKey* modifier = modifierKey(keyCode);
    if (modifier) {
        // Rebuilt from all held modifiers: when two keys share a flag, releasing one must not
        // clear it while the other is down.
        flags_ = 0;
        for (const ModifierKey& key : modifierKeys()) {
            if (isDown(key.keyCode)) {
                flags_ |= key.flag | key.deviceBit;
            }
        }
    }
    if (modifier || keyCode == VirtualKeyCodes::capsLock) {
        return {KeyEventType::flagsChanged, {keyCode, flags_, false}};
    }
    if (!down) {
        return {KeyEventType::keyUp, {keyCode, flags_, false}};
    }
    return {KeyEventType::keyDown, {keyCode, flags_, wasDown}};
}

} // namespace platform
