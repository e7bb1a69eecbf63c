#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Input/TextRoad.h"

namespace platform {

// Keystrokes the process types into whatever application has keyboard focus. Thread-safe.
class SyntheticKeyboard {
public:
    virtual ~SyntheticKeyboard() = default;

    // Whether keystrokes can be sent at all: the source of synthetic events can be opened.
    virtual bool isAvailable() = 0;
    // The virtual key code of the key that types `character` (a lower-case ASCII letter) in the current
    // keyboard layout, else in the first layout of the keyboard that has it; nullopt when none does.
    virtual std::optional<std::int64_t> keyCode(char character) = 0;
    // Presses and releases the key with exactly `modifiers` (EventFlags bits) held: modifiers the user
    // holds are lifted first and pressed again afterwards.
    virtual void type(std::int64_t keyCode, std::uint64_t modifiers) = 0;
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
    // The road of text this keyboard types key by key: the compositor's virtual keyboard unless it says
    // otherwise.
    virtual TextRoad typingRoad() const;
    // Why keystrokes cannot be sent, for the user, where this keyboard knows (a prompt of the desktop's
    // that was refused or left unanswered); empty otherwise.
    virtual std::string unavailableReason();

    // The keyboard the process types with, asked at the time of each call: until the app installs one
    // there is none, and it is never available.
    static std::shared_ptr<SyntheticKeyboard> installed();
    // Replaces the process-wide one; nullptr restores the unavailable one.
    static void install(std::shared_ptr<SyntheticKeyboard> keyboard);
};

} // namespace platform
