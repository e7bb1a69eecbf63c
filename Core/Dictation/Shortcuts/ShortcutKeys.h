#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tamsel {

// The keys shortcuts know by name, in one place: the modifier keys with their text-form names and caps,
// the key sets the rules test, the text-form names of other keys and the fixed labels of some caps.
namespace ShortcutKeys {

struct ModifierKeyName {
    std::int64_t keyCode;
    // The name in the text form ("right-ctrl").
    std::string_view name;
    // The cap shown when the key is a shortcut on its own ("Right Ctrl").
    std::string_view keycap;
};

// The entry of one of the nine modifier keys; nullopt for every other key.
std::optional<ModifierKeyName> modifierKey(std::int64_t keyCode);
// The modifier key with this text-form name.
std::optional<ModifierKeyName> modifierKeyNamed(std::string_view name);

// fn and the right Alt, Super and Ctrl: the only modifier keys that may be the hold shortcut alone.
bool isHoldableModifierKey(std::int64_t keyCode);
bool isLetterKey(std::int64_t keyCode);
// The arrows, Home, End, Page Up, Page Down, Forward Delete, Help (Insert) and F1-F20: keys that carry
// the fn flag by themselves, so fn never tells their shortcuts apart.
bool isInherentFnKey(std::int64_t keyCode);

// The lower-case text-form name of a key that is no modifier ("space", "f5", "a").
std::optional<std::string_view> keyName(std::int64_t keyCode);
std::optional<std::int64_t> keyNamed(std::string_view name);
// The fixed label of a key cap ("Space", "←"), checked before anything else.
std::optional<std::string_view> fixedKeyLabel(std::int64_t keyCode);

} // namespace ShortcutKeys

} // namespace tamsel
