#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Input/KeyTap.h"

typedef struct _XDisplay Display;

namespace platform {

// A key with modifiers as the X server sees them: an X key code and a core modifier mask.
struct X11Chord {
    unsigned int keycode = 0;
    unsigned int modifiers = 0;

    friend bool operator==(const X11Chord&, const X11Chord&) = default;
};

// Which core modifier bits the keyboard mapping gives Alt, Super and Num Lock, and how shortcuts and
// key codes become X chords.
class X11Keyboard {
public:
    // Reads the server's modifier mapping; the usual bits (Mod1, Mod4, Mod2) where it says nothing.
    static X11Keyboard read(Display* display);

    // The X chord of a shortcut chord; nullopt for fn, which X11 keyboards do not report, and for key
    // codes no X key has.
    std::optional<X11Chord> chord(const KeyChord& chord) const;
    // The chord with each combination of Caps Lock and Num Lock, which a grab must name one by one.
    std::vector<X11Chord> lockVariants(X11Chord chord) const;

    // The X key code of a virtual key code, and back.
    static std::optional<unsigned int> keycode(std::int64_t keyCode);
    static std::optional<std::int64_t> virtualKeyCode(unsigned int keycode);

    friend bool operator==(const X11Keyboard&, const X11Keyboard&) = default;

private:
    unsigned int alt_ = 0;
    unsigned int super_ = 0;
    unsigned int numLock_ = 0;
};

} // namespace platform
