#include "Core/Dictation/Controller/DictationSecureInputTap.h"

#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Input/ModifierKeys.h"
#include "Platform/Input/SecureEventInput.h"

namespace tamsel::DictationSecureInputTap {

std::optional<std::string> failure(platform::SecureEventInput& secureInput, platform::UserDefaults& defaults,
                                   const std::function<SecureInput::Holder()>& holder) {
    if (!secureInput.isEnabled()) {
        return std::nullopt;
    }
    const std::optional<Shortcut> toggle = Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults);
    const std::optional<Shortcut> hold = Shortcuts::shortcut(Shortcuts::Slot::hold, defaults);
    if (!toggle || !hold || !hold->isModifierKey()) {
        return std::nullopt;
    }
    const platform::ModifierKey* key = platform::modifierKey(hold->keyCode());
    // Only then can the toggle chord, its other key swallowed by secure input, arrive as a tap of the
    // hold key.
    if (!key || (toggle->modifiers() & key->flag) != key->flag) {
        return std::nullopt;
    }
    return SecureInput::message(holder(), toggle->text(), hold->text());
}

} // namespace tamsel::DictationSecureInputTap
