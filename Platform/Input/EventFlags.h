#pragma once

#include <cstdint>

// The modifier bits of a key event's flags, as the shortcuts store them: Ctrl is control, Alt is option
// and Super is command. fn has a bit of its own, though no X11 keyboard reports it.
namespace platform::EventFlags {

inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t secondaryFn = 0x800000;

// Shift, control, option and command: what a key that types fn by itself may carry.
inline constexpr std::uint64_t standardModifiers = shift | control | option | command;
// The same with fn.
inline constexpr std::uint64_t modifiersWithFn = standardModifiers | secondaryFn;

} // namespace platform::EventFlags
