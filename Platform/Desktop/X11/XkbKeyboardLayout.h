#pragma once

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

private:
    struct Connection;
    // Brings the keymap and group up to date; false when the server cannot be reached.
    bool refresh();

    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

} // namespace platform
