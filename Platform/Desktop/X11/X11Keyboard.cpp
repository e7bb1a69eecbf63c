#include "Platform/Desktop/X11/X11Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "Platform/Input/EventFlags.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace platform {
namespace {

// X key codes are evdev codes moved up by 8, and fit in one byte.
constexpr int evdevOffset = 8;
constexpr unsigned int largestKeycode = 255;

} // namespace

X11Keyboard X11Keyboard::read(Display* display) {
    X11Keyboard keyboard;
    if (XModifierKeymap* map = XGetModifierMapping(display)) {
        // Shift, Lock and Control (the first three) are fixed; Mod1 to Mod5 are what the mapping makes them.
        for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
            for (int index = 0; index < map->max_keypermod; ++index) {
                const KeyCode code = map->modifiermap[modifier * map->max_keypermod + index];
                if (code == 0) {
                    continue;
                }
                const KeySym symbol = XkbKeycodeToKeysym(display, code, 0, 0);
                const unsigned int mask = 1u << modifier;
                if ((symbol == XK_Alt_L || symbol == XK_Alt_R) && keyboard.alt_ == 0) {
                    keyboard.alt_ = mask;
                } else if ((symbol == XK_Super_L || symbol == XK_Super_R) && keyboard.super_ == 0) {
                    keyboard.super_ = mask;
                } else if (symbol == XK_Num_Lock && keyboard.numLock_ == 0) {
                    keyboard.numLock_ = mask;
                }
            }
        }
        XFreeModifiermap(map);
    }
    keyboard.alt_ = keyboard.alt_ ? keyboard.alt_ : Mod1Mask;
    keyboard.super_ = keyboard.super_ ? keyboard.super_ : Mod4Mask;
    keyboard.numLock_ = keyboard.numLock_ ? keyboard.numLock_ : Mod2Mask;
    return keyboard;
}

std::optional<X11Chord> X11Keyboard::chord(const KeyChord& chord) const {
    namespace flags = EventFlags;
    const std::optional<unsigned int> code = keycode(chord.keyCode);
    if (!code || (chord.modifiers & flags::secondaryFn)) {
        return std::nullopt;
    }
    unsigned int modifiers = 0;
    modifiers |= (chord.modifiers & flags::shift) ? ShiftMask : 0;
    modifiers |= (chord.modifiers & flags::control) ? ControlMask : 0;
    modifiers |= (chord.modifiers & flags::option) ? alt_ : 0;
    modifiers |= (chord.modifiers & flags::command) ? super_ : 0;
    return X11Chord{*code, modifiers};
}

std::vector<X11Chord> X11Keyboard::lockVariants(X11Chord chord) const {
    return {chord,
            {chord.keycode, chord.modifiers | LockMask},
            {chord.keycode, chord.modifiers | numLock_},
            {chord.keycode, chord.modifiers | LockMask | numLock_}};
}

std::optional<unsigned int> X11Keyboard::keycode(std::int64_t keyCode) {
    const std::optional<int> evdev = VirtualKeyCodes::toEvdev(keyCode);
    if (!evdev || *evdev + evdevOffset > static_cast<int>(largestKeycode)) {
        return std::nullopt;
    }
    return static_cast<unsigned int>(*evdev + evdevOffset);
}

std::optional<std::int64_t> X11Keyboard::virtualKeyCode(unsigned int keycode) {
    if (keycode < evdevOffset) {
        return std::nullopt;
    }
    return VirtualKeyCodes::fromEvdev(static_cast<int>(keycode) - evdevOffset);
}

} // namespace platform
