#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"

namespace tamsel {

// A global shortcut: a key with the modifiers held with it (a key shortcut), or one modifier key on
// its own (a modifier-only shortcut, whose modifiers are 0). Key codes are virtual key codes
// (Platform/Input/VirtualKeyCodes.h), modifiers event-flag bits (Platform/Input/EventFlags.h).
class Shortcut {
public:
    // Normalised: a modifier key keeps no modifiers; any other key keeps shift, control, option and
    // command, and fn too unless the key carries fn by itself.
    Shortcut(std::int64_t keyCode, std::uint64_t flags);
    // Exactly these fields, as a stored pair gives them.
    static Shortcut stored(std::int64_t keyCode, std::uint64_t modifiers);
    // The text form read back ("ctrl+opt+a", "right-ctrl"), case-insensitively; nullopt when it names
    // no shortcut.
    static std::optional<Shortcut> fromSpec(std::string_view spec);

    // fn alone, and fn with Space.
    static Shortcut fn();
    static Shortcut fnSpace();

    std::int64_t keyCode() const { return keyCode_; }
    std::uint64_t modifiers() const { return modifiers_; }
    std::uint64_t flags() const { return modifiers_; }
    bool isModifierKey() const;
    // What a key event's flags show while it is down: a modifier key's flag and device bit; otherwise
    // the modifiers.
    std::uint64_t pressedFlags() const;

    // The caps as shown: "Right Ctrl" alone, or "Ctrl", "Alt", "Shift", "Super" then the key's label,
    // after "fn" when the shortcut has fn.
    std::vector<std::string> keycaps() const;
    // One line for messages: the caps joined by "+" ("Ctrl+Alt+Space"), fn as "Fn".
    std::string text() const;
    // The plain text form, lower case, parts joined by "+" ("ctrl+opt+space").
    std::string spec() const;

    // Another program of the session holds the key shortcut as its own; modifier-only shortcuts and
    // shortcuts with fn never are.
    bool isSystemShortcut() const;
    // Why the shortcut cannot be used for the slot; nullopt when it can.
    std::optional<std::string> refusal(Shortcuts::Slot slot) const;

    // The label of one key's cap: its fixed label, "F5" for a function key, what the keyboard layout
    // types for it, its name in upper case, or "key " and the code.
    static std::string keyLabel(std::int64_t keyCode);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;

private:
    struct Fields {};
    Shortcut(Fields, std::int64_t keyCode, std::uint64_t modifiers)
        : keyCode_(keyCode), modifiers_(modifiers) {}

    std::int64_t keyCode_;
    std::uint64_t modifiers_;
};

} // namespace tamsel
