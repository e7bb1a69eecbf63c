/*
 * Collects the stored shortcuts into the list a desktop registers, in the order of Slot::allCases.
 */
#include "Core/Dictation/Shortcuts/ShortcutBindings.h"

#include <string>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"

namespace tamsel::Shortcuts {

std::vector<platform::ShortcutBinding> bindings(platform::UserDefaults& defaults) {
    std::vector<platform::ShortcutBinding> bindings;
    for (const Slot slot : Slot::allCases) {
        const std::optional<Shortcut> shortcut = Shortcuts::shortcut(slot, defaults);
        if (!shortcut) {
            continue;
        }
        // The raw value is the id that comes back to Hotkey::handleShortcut(), so it must keep
        // naming the same slot. The last field marks a shortcut that is one modifier key alone.
        bindings.push_back({std::string(slot.rawValue()),
                            std::string(slot.name()),
                            {shortcut->keyCode(), shortcut->modifiers()},
                            shortcut->isModifierKey()});
    }
    return bindings;
}

} // namespace tamsel::Shortcuts
