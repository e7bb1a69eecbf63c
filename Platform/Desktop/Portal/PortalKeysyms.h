#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Input/KeyTap.h"

namespace platform::PortalKeysyms {

// The portals speak of keys as X keysyms, which the desktop maps onto the user's layout itself. A key
// code is turned into the keysym its key types in the US layout, which is what shortcuts are stored in.
std::optional<std::uint32_t> keysym(std::int64_t keyCode);
// The key code of the key that types the keysym in the US layout.
std::optional<std::int64_t> keyCode(std::uint32_t keysym);

// The keysym that types a character of text: Return for a line break, Tab for a tab, the keysym of the
// character where X names one, else its Unicode keysym (0x01000000 plus the code point). A keymap made for
// the text types any of them; GNOME's portal types only those on a key of the user's layout. Nullopt for
// other control characters.
std::optional<std::uint32_t> textKeysym(char32_t character);

// The left modifier keys' keysyms for the EventFlags bits, in the order they are pressed.
struct ModifierKeysym {
    std::uint64_t flag;
    std::uint32_t keysym;
};
const ModifierKeysym (&modifierKeysyms())[4];

// The chord in the shortcut portal's trigger syntax ("CTRL+ALT+space", "Control_R" for a modifier key on
// its own); empty when the key has no keysym.
std::string trigger(const KeyChord& chord);

} // namespace platform::PortalKeysyms
