#pragma once

#include <memory>
#include <mutex>

#include "Platform/Desktop/X11/XkbKeyboardLayout.h"
#include "Platform/Input/SyntheticKeyboard.h"

namespace platform {

class X11Connection;

// Keystrokes typed through XTest into the X server of $DISPLAY, with the keys of its current keymap.
// Unavailable without a display or without XTest.
class X11SyntheticKeyboard final : public SyntheticKeyboard {
public:
    X11SyntheticKeyboard();
    ~X11SyntheticKeyboard() override;

    bool isAvailable() override;
    std::optional<std::int64_t> keyCode(char character) override;
    void type(std::int64_t keyCode, std::uint64_t modifiers) override;
    // Whether the server's keymap has a key for each of these modifiers (EventFlags bits) now.
    bool hasModifierKeys(std::uint64_t modifiers);

private:
    // The open connection, opened again after a loss; null when there is no display or no XTest.
    X11Connection* connection();

    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    XkbKeyboardLayout layout_;
};

} // namespace platform
