#include "Platform/Desktop/Wayland/WaylandVirtualKeyboard.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Platform/Desktop/Shared/ClipboardPipes.h"
#include "Platform/Desktop/Shared/XkbKeysyms.h"
#include "Platform/Desktop/Wayland/Protocols/virtual-keyboard-unstable-v1-client-protocol.h"
#include "Platform/Desktop/Wayland/TextKeymap.h"
#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Input/EventFlags.h"

namespace platform {
namespace {

// How long a window whose field has the focus may take to say it takes text input; one that does not (an
// Xwayland window, a toolkit without the protocol) costs this once per text before its keys are typed.
constexpr std::chrono::milliseconds textInputPatience{40};

// The keymap goes to the compositor as a sealed file of its own, NUL-terminated as wl_keyboard's are.
int keymapFile(const std::string& keymap) {
    const int file = ::memfd_create("tamsel-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) {
        return -1;
    }
    if (!ClipboardPipes::writeAll(file, std::string_view(keymap.c_str(), keymap.size() + 1))) {
        ::close(file);
        return -1;
    }
    ::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return file;
}

// A chord's modifiers as xkb's real modifier bits, which every keymap numbers alike: Shift, Control, Mod1
// (Alt) and Mod4 (Super).
std::uint32_t modifierMask(std::uint64_t modifiers) {
    return ((modifiers & EventFlags::shift) ? 1u << 0 : 0) |
           ((modifiers & EventFlags::control) ? 1u << 2 : 0) |
           ((modifiers & EventFlags::option) ? 1u << 3 : 0) |
           ((modifiers & EventFlags::command) ? 1u << 6 : 0);
}

} // namespace

WaylandVirtualKeyboard::WaylandVirtualKeyboard(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)), inputMethod_(connection_) {
    if (!isAvailable()) {
        return;
    }
    // Made at once, not on first use: a seat that had no keyboard gains one, and windows must learn of it
    // before its first keys, which they would otherwise miss.
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(connection_->virtualKeyboardManager(),
                                                                        connection_->seat());
    connection_->flush();
}

WaylandVirtualKeyboard::~WaylandVirtualKeyboard() {
    std::lock_guard lock(mutex_);
    if (keyboard_) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
        connection_->flush();
    }
}

bool WaylandVirtualKeyboard::isAvailable() {
    return connection_->virtualKeyboardManager() && connection_->seat();
}

void WaylandVirtualKeyboard::type(const KeysymChord& chord) {
    std::lock_guard lock(mutex_);
    if (keyboard_) {
        typeKeys({chord.keysym}, modifierMask(chord.modifiers));
    }
}

SyntheticKeyboard::TextTyping WaylandVirtualKeyboard::typeText(const std::string& text) {
    // Every text goes in typed here, never pasted: a keyboard whose keys cannot go out says so, so that
    // the words are copied rather than lost.
    if (!isAvailable()) {
        return TextTyping::cannotType;
    }
    std::vector<std::uint32_t> keysyms;
    std::string committed;
    bool keysOnly = false;
    for (const char32_t character : codePoints(text)) {
        if (const std::optional<std::uint32_t> keysym = XkbKeysyms::textKeysym(character)) {
            keysyms.push_back(*keysym);
            appendUtf8(committed, character);
            // A field acts on Return and Tab, where a committed line break or tab would be text in it.
            keysOnly = keysOnly || character == U'\n' || character == U'\t';
        }
    }
    std::lock_guard lock(mutex_);
    if (!keyboard_) {
        return TextTyping::cannotType;
    }
    if (!keysOnly && inputMethod_.commit(committed, textInputPatience)) {
        return TextTyping::committed;
    }
    return typeKeys(keysyms, 0) ? TextTyping::typed : TextTyping::cannotType;
}

bool WaylandVirtualKeyboard::typeKeys(const std::vector<std::uint32_t>& keysyms, std::uint32_t modifiers) {
    for (const TextKeymap& run : TextKeymap::forKeysyms(keysyms)) {
        const int file = keymapFile(run.text);
        if (file < 0) {
            return false;
        }
        zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                       static_cast<std::uint32_t>(run.text.size() + 1));
        ::close(file);
        // A window sets its keyboard state up afresh from a new keymap's modifiers (GTK 4 types nothing
        // until it has them). A chord's modifiers are held as state alone: the keymap has no key for them.
        zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers, 0, 0, 0);
        for (const std::uint32_t key : run.keys) {
            zwp_virtual_keyboard_v1_key(keyboard_, ++time_, key, WL_KEYBOARD_KEY_STATE_PRESSED);
            zwp_virtual_keyboard_v1_key(keyboard_, ++time_, key, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        if (modifiers != 0) {
            zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
        }
        if (!connection_->flush()) {
            return false;
        }
    }
    return connection_->sync();
}

} // namespace platform
