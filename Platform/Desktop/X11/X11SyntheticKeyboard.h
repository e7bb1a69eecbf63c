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
    // On the key that types the keysym in the server's keymap (XkbKeyboardLayout::keyTyping); a keysym
    // that no key of it types goes out on the key that types it in the US layout, where applications look
    // for their shortcuts' keys (Ctrl+V on a layout that types no "v").
    void type(const KeysymChord& chord) override;
    // Whether the server's keymap has a key that types the chord's keysym, and one for each of its
    // modifiers, now.
    bool hasKeys(const KeysymChord& chord);

private:
    // The open connection, opened again after a loss; null when there is no display or no XTest.
    X11Connection* connection();

    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    XkbKeyboardLayout layout_;
};

} // namespace platform
