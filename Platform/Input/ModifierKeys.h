#pragma once

#include <cstdint>
#include <span>

namespace platform {

// A modifier key: the flag it sets while down and the device bit that tells which of the pair it is.
struct ModifierKey {
    std::int64_t keyCode;
    std::uint64_t flag;
    std::uint64_t deviceBit;
};

// The nine modifier keys, fn first, then left and right Ctrl, Shift, Alt and Super.
std::span<const ModifierKey> modifierKeys();
// The modifier key with this code; null for every other key.
const ModifierKey* modifierKey(std::int64_t keyCode);

} // namespace platform
