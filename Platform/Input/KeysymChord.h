#pragma once

#include <cstdint>

namespace platform {

// A key named by the X keysym it types, as the desktops name keys (an X server's keymap, the portals, a
// Wayland keymap), with exactly these modifiers (EventFlags bits). Each keyboard finds the key on its own
// keymap.
struct KeysymChord {
    std::uint32_t keysym = 0;
    std::uint64_t modifiers = 0;

    friend bool operator==(const KeysymChord&, const KeysymChord&) = default;
};

// The keysyms the app types by name, as X11's keysymdef.h numbers them.
namespace Keysyms {
inline constexpr std::uint32_t v = 0x0076;
inline constexpr std::uint32_t insert = 0xff63;
} // namespace Keysyms

} // namespace platform
