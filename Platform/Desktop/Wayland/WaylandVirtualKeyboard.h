#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Desktop/Wayland/WaylandInputMethod.h"
#include "Platform/Input/SyntheticKeyboard.h"

struct zwp_virtual_keyboard_v1;

namespace platform {

class WaylandConnection;

// Text typed through the compositor's virtual keyboard (wlroots' zwp_virtual_keyboard_manager_v1), with a
// keymap made for the text, so that any character types whatever the user's layout. Where the focused field
// takes text input, the text is committed whole through the compositor's input method instead, which the
// window takes as one event rather than a key press per character. Every text goes in typed, so that no
// paste is ever asked of it: where its keys cannot go out (the compositor's connection broke), typeText
// answers cannotType and the words are copied. Thread-safe.
class WaylandVirtualKeyboard final : public SyntheticKeyboard {
public:
    explicit WaylandVirtualKeyboard(std::shared_ptr<WaylandConnection> connection);
    ~WaylandVirtualKeyboard() override;

    bool isAvailable() override;
    void type(const KeysymChord& chord) override;
    TextTyping typeText(const std::string& text) override;

private:
    // With the modifiers (xkb's real modifier bits) held throughout; false once the keys cannot go out.
    bool typeKeys(const std::vector<std::uint32_t>& keysyms, std::uint32_t modifiers);

    const std::shared_ptr<WaylandConnection> connection_;
    WaylandInputMethod inputMethod_;
    std::mutex mutex_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::uint32_t time_ = 0;
};

} // namespace platform
