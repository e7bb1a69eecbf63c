/*
 * Keeps one constant table of modifier keys and answers from it in two ways: the whole table as a
 * span, or a single row looked up by key code. Both results point into static storage, so a caller
 * may hold them as long as it likes.
 */
#include "Platform/Input/ModifierKeys.h"

#include <array>

#include "Platform/Input/EventFlags.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace platform {
namespace {

// The two keys of a pair share a flag and differ only in the device bit: either Shift sets
// EventFlags::shift, with 0x2 for the left one and 0x4 for the right.
constexpr std::array<ModifierKey, 9> modifierKeyTable{{
    {VirtualKeyCodes::fn, EventFlags::secondaryFn, 0x800000},
    {VirtualKeyCodes::leftControl, EventFlags::control, 0x1},
    {VirtualKeyCodes::rightControl, EventFlags::control, 0x2000},
    {VirtualKeyCodes::leftShift, EventFlags::shift, 0x2},
    {VirtualKeyCodes::rightShift, EventFlags::shift, 0x4},
    {VirtualKeyCodes::leftOption, EventFlags::option, 0x20},
    {VirtualKeyCodes::rightOption, EventFlags::option, 0x40},
    {VirtualKeyCodes::leftCommand, EventFlags::command, 0x8},
    {VirtualKeyCodes::rightCommand, EventFlags::command, 0x10},
}};

} // namespace

std::span<const ModifierKey> modifierKeys() {
    return modifierKeyTable;
}

const ModifierKey* modifierKey(std::int64_t keyCode) {
    for (const ModifierKey& key : modifierKeyTable) {
        if (key.keyCode == keyCode) {
            return &key;
        }
    }
    return nullptr;
}

} // namespace platform
