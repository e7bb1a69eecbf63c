#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Input/KeysymChord.h"
#include "Platform/Input/TextRoad.h"

namespace platform {

// Keystrokes the process types into whatever application has keyboard focus. Thread-safe.
class SyntheticKeyboard {
public:
    virtual ~SyntheticKeyboard() = default;

    // Whether keystrokes can be sent at all: the source of synthetic events can be opened.
    virtual bool isAvailable() = 0;
    // Presses and releases the key that types the chord's keysym with exactly the chord's modifiers held:
    // modifiers the user holds are lifted first and pressed again afterwards. The keyboard finds the key
    // itself, on the keymap it types with.
    virtual void type(const KeysymChord& chord) = 0;
    // What became of a text given to typeText.
    enum class TextTyping {
        // Key by key, on the road typingRoad() names.
        typed,
        // Whole, through the compositor's input method.
        committed,
        // This keyboard types no text here: it is pasted instead.
        notTyped,
        // The keyboard is the only way in and cannot type every character of it on the user's layout (none
        // is typed then), or its keys stopped going out; no paste may stand in: the words are copied.
        cannotType,
    };
    // Types `text` (UTF-8) into the focused window character by character, where this keyboard types
    // text.
    virtual TextTyping typeText(const std::string& text);
    // Whether `text` lands sooner pasted than typed by typeText, where a clipboard the focused window
    // pastes from can take it: key by key, one call after another's answer, a long text takes a second
    // (the portal's keys). False unless the keyboard says otherwise.
    virtual bool pastesSooner(const std::string& text);
    // The road of text this keyboard types key by key: the compositor's virtual keyboard unless it says
    // otherwise.
    virtual TextRoad typingRoad() const;
    // Why keystrokes cannot be sent, for the user, where this keyboard knows (a prompt of the desktop's
    // that was refused or left unanswered); empty otherwise.
    virtual std::string unavailableReason();
    // Whether the desktop hands its windows the clipboard of the portal session this keyboard types
    // through, once that session has started; nullopt before, and for a keyboard of no portal. Never asks.
    virtual std::optional<bool> portalClipboardShared();

    // The keyboard the process types with, asked at the time of each call: until the app installs one
    // there is none, and it is never available.
    static std::shared_ptr<SyntheticKeyboard> installed();
    // Replaces the process-wide one; nullptr restores the unavailable one.
    static void install(std::shared_ptr<SyntheticKeyboard> keyboard);
};

} // namespace platform
