#pragma once

#include <cstdint>
#include <optional>

// The desktops of a Wayland session speak of keys as X keysyms, which they map onto the user's layout
// themselves: the portals take them, and a virtual keyboard's keymap is made of them.
namespace platform::XkbKeysyms {

// A key code is turned into the keysym its key types in the US layout, which is what shortcuts are
// stored in.
std::optional<std::uint32_t> keysym(std::int64_t keyCode);
// The key code of the key that types the keysym in the US layout.
std::optional<std::int64_t> keyCode(std::uint32_t keysym);

// The keysym that types a character of text: Return for a line break, Tab for a tab, the keysym of the
// character where X names one, else its Unicode keysym (0x01000000 plus the code point). A keymap made for
// the text types any of them; GNOME's portal types only those on a key of the user's layout. Nullopt for
// other control characters.
std::optional<std::uint32_t> textKeysym(char32_t character);

} // namespace platform::XkbKeysyms
