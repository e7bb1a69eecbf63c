/*
 * Gives each slot its stored name, visible name, default shortcut and settings key. One table
 * serves fromRawValue and rawValue, and defaultsKey builds on rawValue, so renaming an entry there
 * also cuts the slot off from the setting users have already stored.
 */
#include "Core/Dictation/Shortcuts/ShortcutSlot.h"

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Platform/Foundation/RawValues.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace tamsel::Shortcuts {
namespace {

constexpr std::array<std::pair<Slot::Case, std::string_view>, 2> slotRawValues{{
    {Slot::hold, "hold"},
    {Slot::toggle, "toggle"},
}};

} // namespace

std::optional<Slot> Slot::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Slot>(slotRawValues, rawValue);
}

std::string_view Slot::rawValue() const {
    return platform::raw_values::nameOf(slotRawValues, value_);
}

std::string_view Slot::name() const {
    return value_ == hold ? "Hold to talk" : "Toggle";
}

Shortcut Slot::defaultShortcut() const {
    namespace flags = platform::EventFlags;
    if (value_ == hold) {
        // The modifier is the key itself, so the mask stays 0. Only hold can have such a default:
        // Shortcut::refusal turns modifier keys down for toggle.
        return Shortcut(platform::VirtualKeyCodes::rightControl, 0);
    }
    return Shortcut(platform::VirtualKeyCodes::space, flags::control | flags::option);
}

std::string Slot::defaultsKey() const {
    return "shortcut." + std::string(rawValue());
}

} // namespace tamsel::Shortcuts
