/*
 * Judges whether a shortcut may serve a slot: the answer is the sentence to show when it may not,
 * and nullopt when it may. The checks run in order and the first match supplies the text. A clash
 * with the other slot is not looked at here; Shortcuts::refusal tests that once this has passed.
 */
#include "Core/Dictation/Shortcuts/Shortcut.h"

#include "Core/Dictation/Shortcuts/ShortcutKeys.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/SystemShortcuts.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace tamsel {

bool Shortcut::isSystemShortcut() const {
    // These never reach the system's table, so refusal judges them by its own rules alone.
    if (isModifierKey() || (modifiers_ & platform::EventFlags::secondaryFn)) {
        return false;
    }
    return platform::SystemShortcuts::installed()->isTaken({keyCode_, modifiers_});
}

std::optional<std::string> Shortcut::refusal(Shortcuts::Slot slot) const {
    namespace flags = platform::EventFlags;
    if (keyCode_ == platform::VirtualKeyCodes::escape) {
        return "Esc cancels dictation.";
    }
    if (isModifierKey()) {
        if (slot == Shortcuts::Slot::toggle) {
            return "Toggle needs a key with its modifiers, so a stray tap can't leave the mic on.";
        }
        if (ShortcutKeys::isHoldableModifierKey(keyCode_)) {
            return std::nullopt;
        }
        return "Use a right-side Alt, Super, or Ctrl, so Ctrl+C and the like don't start the mic.";
    }
    // Shift neither counts as a modifier nor hides one: Shift+A leaves 0 and is refused as typing,
    // Ctrl+Shift+A is refused like Ctrl+A, and Ctrl+Alt+A passes on to the system check.
    const std::uint64_t withoutShift = modifiers_ & ~flags::shift;
    if (withoutShift == flags::secondaryFn && ShortcutKeys::isLetterKey(keyCode_)) {
        return "fn with a letter is a system shortcut.";
    }
    // Ctrl with a key is what applications on Linux take for their own commands.
    if (withoutShift == flags::control) {
        return "Ctrl shortcuts belong to the app you're in. Add Alt or Super.";
    }
    if (withoutShift == 0) {
        return "Add Ctrl, Alt, or Super, so the shortcut doesn't type.";
    }
    if (isSystemShortcut()) {
        return text() + " is a system shortcut.";
    }
    return std::nullopt;
}

} // namespace tamsel
