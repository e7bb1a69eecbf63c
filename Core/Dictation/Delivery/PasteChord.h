#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tamsel {

// The keystroke that pastes into an application. Most paste the clipboard on Ctrl+V; terminals take
// Ctrl+V as a key of their own and paste on Ctrl+Shift+V, except the xterm family (xterm, uxterm,
// rxvt-unicode), whose stock binding is Shift+Insert and pastes the primary selection.
struct PasteChord {
    enum class Key { v, insert };

    Key key = Key::v;
    // EventFlags bits.
    std::uint64_t modifiers = 0;
    // The text must be in the primary selection as well as on the clipboard.
    bool pastesPrimarySelection = false;

    friend bool operator==(const PasteChord&, const PasteChord&) = default;

    // The chord for the application with this identifier (bundle identifier, desktop file name or
    // window class); Ctrl+V when there is none.
    static PasteChord forApplication(const std::optional<std::string>& applicationID);
};

} // namespace tamsel
