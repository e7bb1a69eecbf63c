#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A keyboard made for one piece of text: each keysym it types sits on a key of its own, at the first
// level, so that typing it takes no modifier and no layout of the user's. A text with more distinct keysyms
// than one keymap holds is typed in runs, each with its own keymap.
struct TextKeymap {
    // The most keys a keymap gives out: X clients under Xwayland know key codes up to 255 only.
    static constexpr std::size_t capacity = 240;

    // The keymap in xkb's text format, as the virtual keyboard takes it.
    std::string text;
    // For each keysym of the run, in order, the evdev code of its key (the xkb key code less 8).
    std::vector<std::uint32_t> keys;

    // The runs of keymaps that type `keysyms` in order.
    static std::vector<TextKeymap> forKeysyms(const std::vector<std::uint32_t>& keysyms);
};

} // namespace platform
