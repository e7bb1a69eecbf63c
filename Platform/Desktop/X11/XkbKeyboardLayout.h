#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Platform/Input/KeyboardLayout.h"

namespace platform {

// The keyboard layout of the X server of $DISPLAY, through xkbcommon: what a key types in the current
// group at its first level. The keymap and the group are read when first asked for, and again after the
// server reports a new keymap or group. Without a display no key types anything.
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    XkbKeyboardLayout();
    ~XkbKeyboardLayout() override;

    std::optional<std::string> character(std::int64_t keyCode) override;

    // The key that types the keysym with no modifiers held, in the current group, else in the first group
    // that has it: its virtual key code; nullopt when no key does or there is no display.
    std::optional<std::int64_t> keyTyping(std::uint32_t keysym);
    // Whether a key of the current group types the keysym at some level, as a desktop that types keysyms
    // with the user's layout looks for one; false when none does or there is no display.
    bool typesKeysym(std::uint32_t keysym);

private:
    struct Connection;
    // Brings the keymap and group up to date; false when the server cannot be reached.
    bool refresh();

    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

} // namespace platform
