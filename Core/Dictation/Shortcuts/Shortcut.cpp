/*
 * Builds shortcuts from key codes and event flags, renders them as caps, message text and a text
 * form, and judges whether a slot may use one. The constructor decides which modifiers survive, so
 * comparison, rendering and the rules in refusal() work on normalised values; stored() alone
 * bypasses it. keycaps() feeds text(), while spec() takes its parts from the name tables instead.
 * The objects hold only two numbers, so methods that need the keyboard layout or the session's
 * taken shortcuts ask the installed platform service at each call.
 */
#include "Core/Dictation/Shortcuts/Shortcut.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "Core/Dictation/Shortcuts/ShortcutKeys.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/KeyboardLayout.h"
#include "Platform/Input/ModifierKeys.h"
#include "Platform/Input/SystemShortcuts.h"
#include "Platform/Input/VirtualKeyCodes.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"

namespace tamsel {
namespace {

namespace flags = platform::EventFlags;

// The modifiers of a key shortcut in the order of their caps and of the text form.
struct ShortcutModifier {
    std::uint64_t flag;
    std::string_view name;
    std::string_view keycap;
};

// Rendering walks this table, so the output order never depends on the input order: "cmd+ctrl+a"
// is read and written back as "ctrl+cmd+a".
constexpr std::array<ShortcutModifier, 5> shortcutModifiers{{
    {flags::secondaryFn, "fn", "fn"},
    {flags::control, "ctrl", "Ctrl"},
    {flags::option, "opt", "Alt"},
    {flags::shift, "shift", "Shift"},
    {flags::command, "cmd", "Super"},
}};

// Arrows, F-keys and the like report fn without the user holding it. Keeping the bit would make
// the same press unequal to a shortcut built without it.
std::uint64_t keptModifiers(std::int64_t keyCode) {
    return ShortcutKeys::isInherentFnKey(keyCode) ? flags::standardModifiers : flags::modifiersWithFn;
}

// Empty text counts as blank, because all_of holds for an empty range.
bool isBlank(std::string_view text) {
    const std::vector<char32_t> characters = platform::codePoints(text);
    return std::all_of(characters.begin(), characters.end(), platform::isWhitespace);
}

// The explicit empty check is needed, since all_of alone would accept "".
bool isDecimal(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), platform::isASCIIDigit);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

} // namespace

// A modifier key's own event carries its own flag; dropping all flags makes Right Ctrl from an
// event equal to Shortcut(rightControl, 0).
Shortcut::Shortcut(std::int64_t keyCode, std::uint64_t flags)
    : keyCode_(keyCode), modifiers_(platform::modifierKey(keyCode) ? 0 : flags & keptModifiers(keyCode)) {}

Shortcut Shortcut::stored(std::int64_t keyCode, std::uint64_t modifiers) {
    // The Fields tag selects the private constructor, which masks nothing, so the result can
    // differ from one normalised from the same numbers.
    return Shortcut(Fields{}, keyCode, modifiers);
}

Shortcut Shortcut::fn() {
    return Shortcut(platform::VirtualKeyCodes::fn, 0);
}

Shortcut Shortcut::fnSpace() {
    return Shortcut(platform::VirtualKeyCodes::space, flags::secondaryFn);
}

bool Shortcut::isModifierKey() const {
    return platform::modifierKey(keyCode_) != nullptr;
}

std::uint64_t Shortcut::pressedFlags() const {
    // A normalised modifier key has modifiers 0, which could not show that it is down, so its bits
    // come from the platform's entry for the key.
    if (const platform::ModifierKey* key = platform::modifierKey(keyCode_)) {
        return key->flag | key->deviceBit;
    }
    return modifiers_;
}

std::string Shortcut::keyLabel(std::int64_t keyCode) {
    if (const auto label = ShortcutKeys::fixedKeyLabel(keyCode)) {
        return std::string(*label);
    }
    const std::optional<std::string_view> name = ShortcutKeys::keyName(keyCode);
    // Picks out "f1" to "f20" only: "f" is too short, and "forwarddelete" fails the digit test.
    if (name && name->size() > 1 && name->front() == 'f' && isDecimal(name->substr(1))) {
        return platform::uppercasedASCII(*name);
    }
    // The layout goes before the name because names are tied to key positions: code 0 is named
    // "a", yet a French layout types q there and the cap should read "Q".
    if (const auto typed = platform::KeyboardLayout::installed()->character(keyCode);
        typed && !typed->empty()) {
        std::string upper = platform::uppercased(*typed);
        // A key that types only whitespace would give an invisible cap, so it falls through to its
        // name.
        if (!isBlank(upper)) {
            return upper;
        }
    }
    if (name) {
        return platform::uppercasedASCII(*name);
    }
    return fmt::format("key {}", keyCode);
}

// The result is never empty: a modifier key gives its one cap, and any other key ends with its
// label. text() relies on this when it reads the front.
std::vector<std::string> Shortcut::keycaps() const {
    if (const auto key = ShortcutKeys::modifierKey(keyCode_)) {
        return {std::string(key->keycap)};
    }
    std::vector<std::string> caps;
    for (const ShortcutModifier& modifier : shortcutModifiers) {
        if (modifiers_ & modifier.flag) {
            caps.emplace_back(modifier.keycap);
        }
    }
    caps.push_back(keyLabel(keyCode_));
    return caps;
}

std::string Shortcut::text() const {
    std::vector<std::string> caps = keycaps();
    // fn can only come first, as a cap on its own or as the first entry of shortcutModifiers, so
    // checking the front is enough.
    if (caps.front() == "fn") {
        caps.front() = "Fn";
    }
    return joined(caps, "+");
}

std::string Shortcut::spec() const {
    if (const auto key = ShortcutKeys::modifierKey(keyCode_)) {
        return std::string(key->name);
    }
    std::vector<std::string> parts;
    for (const ShortcutModifier& modifier : shortcutModifiers) {
        if (modifiers_ & modifier.flag) {
            parts.emplace_back(modifier.name);
        }
    }
    const std::optional<std::string_view> name = ShortcutKeys::keyName(keyCode_);
    parts.push_back(name ? std::string(*name) : fmt::format("key{}", keyCode_));
    return joined(parts, "+");
}

std::optional<Shortcut> Shortcut::fromSpec(std::string_view spec) {
    const std::string lower = platform::lowercasedASCII(spec);
    std::vector<std::string_view> parts;
    // Empty pieces are skipped, so "ctrl++a" reads as "ctrl+a". At the last piece find() gives
    // npos, min() turns it into the size, and start then passes the size and ends the loop. The
    // parts are views into lower, which must outlive them.
    for (std::size_t start = 0; start <= lower.size();) {
        const std::size_t end = std::min(lower.find('+', start), lower.size());
        if (end > start) {
            parts.push_back(std::string_view(lower).substr(start, end - start));
        }
        start = end + 1;
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    // A modifier key is a shortcut only on its own. "ctrl+shift" goes on to keyNamed("shift"),
    // which knows no modifiers, and is rejected.
    if (parts.size() == 1) {
        if (const auto key = ShortcutKeys::modifierKeyNamed(parts.front())) {
            return Shortcut(key->keyCode, 0);
        }
    }
    const std::optional<std::int64_t> keyCode = ShortcutKeys::keyNamed(parts.back());
    if (!keyCode) {
        return std::nullopt;
    }
    std::uint64_t modifiers = 0;
    // Everything before the last part must be a modifier from the table, in any order; repeats are
    // harmless under OR. Side-specific names such as "right-ctrl" are not in it, so "right-ctrl+a"
    // gives nullopt.
    for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
        const auto modifier =
            std::find_if(shortcutModifiers.begin(), shortcutModifiers.end(),
                         [&](const ShortcutModifier& known) { return known.name == parts[index]; });
        if (modifier == shortcutModifiers.end()) {
            return std::nullopt;
        }
        modifiers |= modifier->flag;
    }
    // The normalising constructor applies here too: "fn+left" becomes Left without modifiers.
    return Shortcut(*keyCode, modifiers);
}

bool Shortcut::isSystemShortcut() const {
    if (isModifierKey() || (modifiers_ & platform::EventFlags::secondaryFn)) {
        return false;
    }
    return platform::SystemShortcuts::installed()->isTaken({keyCode_, modifiers_});
}

std::optional<std::string> Shortcut::refusal(Shortcuts::Slot slot) const {
    // Tested first, so Escape is refused with any modifiers and for either kind of slot.
    if (keyCode_ == platform::VirtualKeyCodes::escape) {
        return "Esc cancels dictation.";
    }
    // Each path in this branch returns, so the rules below see key shortcuts only.
    if (isModifierKey()) {
        if (slot == Shortcuts::Slot::toggle) {
            return "Toggle needs a key with its modifiers, so a stray tap can't leave the mic on.";
        }
        if (ShortcutKeys::isHoldableModifierKey(keyCode_)) {
            return std::nullopt;
        }
        return "Use a right-side Alt, Super, or Ctrl, so Ctrl+C and the like don't start the mic.";
    }
    // Shift does not make a shortcut distinct enough: Shift+A leaves 0 and is refused as typing,
    // Ctrl+Shift+C is refused like Ctrl+C. Ctrl+Alt+A and fn+Space get past these masks.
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
