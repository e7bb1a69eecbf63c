#include "Platform/Desktop/X11/X11SyntheticKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "Platform/Desktop/Shared/XkbKeysyms.h"
#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11Keyboard.h"
#include "Platform/Input/EventFlags.h"

namespace platform {
namespace {

bool isPressed(const std::array<char, 32>& keys, KeyCode keycode) {
    return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

// The modifier keys the server has down now: the user's hands, or a shortcut still held.
std::vector<KeyCode> heldModifierKeys(Display* display) {
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    std::vector<KeyCode> held;
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (!modifiers) {
        return held;
    }
    for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
        const KeyCode keycode = modifiers->modifiermap[index];
        if (keycode != 0 && isPressed(keys, keycode) && std::ranges::find(held, keycode) == held.end()) {
            held.push_back(keycode);
        }
    }
    XFreeModifiermap(modifiers);
    return held;
}

// The keys that hold the chord's modifiers, in pressing order.
std::vector<KeyCode> modifierKeys(Display* display, std::uint64_t modifiers) {
    const std::array<std::pair<std::uint64_t, KeySym>, 4> keys{{
        {EventFlags::control, XK_Control_L},
        {EventFlags::shift, XK_Shift_L},
        {EventFlags::option, XK_Alt_L},
        {EventFlags::command, XK_Super_L},
    }};
    std::vector<KeyCode> pressed;
    for (const auto& [flag, symbol] : keys) {
        if ((modifiers & flag) != 0) {
            if (const KeyCode keycode = XKeysymToKeycode(display, symbol); keycode != 0) {
                pressed.push_back(keycode);
            }
        }
    }
    return pressed;
}

void fakeKey(Display* display, KeyCode keycode, bool press) {
    XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
}

} // namespace

X11SyntheticKeyboard::X11SyntheticKeyboard() = default;

X11SyntheticKeyboard::~X11SyntheticKeyboard() = default;

X11Connection* X11SyntheticKeyboard::connection() {
    if (connection_ && connection_->isLost()) {
        connection_.reset();
    }
    if (!connection_) {
        auto connection = X11Connection::open();
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!connection) {
            return nullptr;
        }
        {
            const std::lock_guard setup(X11Connection::extensionSetup());
            if (!XTestQueryExtension(connection->display(), &event, &error, &major, &minor)) {
                return nullptr;
            }
        }
        connection_ = std::move(connection);
    }
    return connection_.get();
}

bool X11SyntheticKeyboard::isAvailable() {
    std::lock_guard lock(mutex_);
    return connection() != nullptr;
}

bool X11SyntheticKeyboard::hasKeys(const KeysymChord& chord) {
    if (!layout_.keyTyping(chord.keysym)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    X11Connection* open = connection();
    return open && modifierKeys(open->display(), chord.modifiers).size() ==
                       static_cast<std::size_t>(
                           std::popcount(chord.modifiers & (EventFlags::control | EventFlags::shift |
                                                            EventFlags::option | EventFlags::command)));
}

void X11SyntheticKeyboard::type(const KeysymChord& chord) {
    std::optional<std::int64_t> virtualKey = layout_.keyTyping(chord.keysym);
    if (!virtualKey) {
        virtualKey = XkbKeysyms::keyCode(chord.keysym);
    }
    const std::optional<unsigned int> keycode = virtualKey ? X11Keyboard::keycode(*virtualKey) : std::nullopt;
    std::lock_guard lock(mutex_);
    X11Connection* open = connection();
    if (!open || !keycode) {
        return;
    }
    Display* display = open->display();
    // The chord must reach the application with exactly its own modifiers.
    const std::vector<KeyCode> lifted = heldModifierKeys(display);
    for (const KeyCode key : lifted) {
        fakeKey(display, key, false);
    }
    const std::vector<KeyCode> modifiers = modifierKeys(display, chord.modifiers);
    for (const KeyCode key : modifiers) {
        fakeKey(display, key, true);
    }
    fakeKey(display, static_cast<KeyCode>(*keycode), true);
    fakeKey(display, static_cast<KeyCode>(*keycode), false);
    for (auto key = modifiers.rbegin(); key != modifiers.rend(); ++key) {
        fakeKey(display, *key, false);
    }
    // The user still holds them: the server's state follows the hands again.
    for (const KeyCode key : lifted) {
        fakeKey(display, key, true);
    }
    open->sync();
}

} // namespace platform
