#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "Platform/Foundation/UserDefaults.h"

namespace tamsel {

// The two shortcuts as the user set them, kept in the user defaults: under "shortcut." and a slot's raw
// value, a list of two integers (key code, modifiers) or the text "off"; no value means the slot's
// default. Every stored change posts `changed` on the default notification centre.
namespace Shortcuts {

inline constexpr std::string_view changed = "com.tamselvoice.shortcutsChanged";

// The slot's shortcut; nullopt when the slot is off. A value that is not two integers, or whose
// modifiers are negative, reads as the slot's default.
std::optional<Shortcut> shortcut(Slot slot,
                                 platform::UserDefaults& defaults = platform::UserDefaults::standard());

// Why the slot cannot be set to the shortcut, or switched off (nullopt); nullopt when it can.
std::optional<std::string> refusal(const std::optional<Shortcut>& shortcut, Slot slot,
                                   platform::UserDefaults& defaults = platform::UserDefaults::standard());

// Stores the shortcut, or off, for the slot and posts `changed`; the slot's default is stored as no
// value. A refused change stores nothing, posts nothing and returns the refusal; success returns
// nullopt. Throws platform::FileError when the defaults cannot be written.
std::optional<std::string> set(const std::optional<Shortcut>& shortcut, Slot slot,
                               platform::UserDefaults& defaults = platform::UserDefaults::standard());

// Both slots back to their defaults, then `changed`.
void resetAll(platform::UserDefaults& defaults = platform::UserDefaults::standard());

} // namespace Shortcuts

} // namespace tamsel
