#include "Platform/Desktop/Wayland/TextKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

// Key codes start at the first one xkb gives a key; evdev codes are 8 less.
constexpr std::uint32_t firstKeycode = 9;
constexpr std::uint32_t evdevOffset = 8;

std::string keysymName(std::uint32_t keysym) {
    char name[64];
    if (xkb_keysym_get_name(keysym, name, sizeof name) > 0) {
        return name;
    }
    std::snprintf(name, sizeof name, "0x%08x", keysym);
    return name;
}

TextKeymap keymapFor(const std::vector<std::uint32_t>& distinct, std::vector<std::uint32_t> keys) {
    const std::uint32_t last = firstKeycode + static_cast<std::uint32_t>(distinct.size()) - 1;
    std::string keycodes = "xkb_keycodes \"tamsel\" {\n  minimum = 8;\n  maximum = " +
                           std::to_string(std::max(last, firstKeycode)) + ";\n";
    std::string symbols = "xkb_symbols \"tamsel\" {\n";
    for (std::size_t index = 0; index < distinct.size(); ++index) {
        const std::string key = "<K" + std::to_string(index) + ">";
        keycodes += "  " + key + " = " + std::to_string(firstKeycode + index) + ";\n";
        symbols += "  key " + key + " { [ " + keysymName(distinct[index]) + " ] };\n";
    }
    return {"xkb_keymap {\n" + keycodes +
                "};\nxkb_types \"tamsel\" { include \"complete\" };\n"
                "xkb_compatibility \"tamsel\" { include \"complete\" };\n" +
                symbols + "};\n};\n",
            std::move(keys)};
}

} // namespace

std::vector<TextKeymap> TextKeymap::forKeysyms(const std::vector<std::uint32_t>& keysyms) {
    std::vector<TextKeymap> runs;
    std::vector<std::uint32_t> distinct;
    std::vector<std::uint32_t> keys;
    for (const std::uint32_t keysym : keysyms) {
        auto found = std::ranges::find(distinct, keysym);
        if (found == distinct.end()) {
            if (distinct.size() == capacity) {
                runs.push_back(keymapFor(distinct, std::move(keys)));
                distinct.clear();
                keys.clear();
            }
            distinct.push_back(keysym);
            found = distinct.end() - 1;
        }
        keys.push_back(firstKeycode - evdevOffset + static_cast<std::uint32_t>(found - distinct.begin()));
    }
    if (!keys.empty()) {
        runs.push_back(keymapFor(distinct, std::move(keys)));
    }
    return runs;
}

} // namespace platform
