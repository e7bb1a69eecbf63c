#pragma once

#include <cstdint>
#include <optional>

// Key codes name a key by where it sits: the keys of an ANSI keyboard (letters, digits, punctuation,
// modifiers, F1-F20, the navigation block, the keypad) have the virtual key codes shortcuts are stored
// with, Insert taking Help's code; every other key is 256 plus its Linux input (evdev) code. An X11 key
// code is the evdev code plus 8.
namespace platform::VirtualKeyCodes {

inline constexpr std::int64_t space = 49;
inline constexpr std::int64_t escape = 53;
inline constexpr std::int64_t rightCommand = 54;
inline constexpr std::int64_t leftCommand = 55;
inline constexpr std::int64_t leftShift = 56;
inline constexpr std::int64_t capsLock = 57;
inline constexpr std::int64_t leftOption = 58;
inline constexpr std::int64_t leftControl = 59;
inline constexpr std::int64_t rightShift = 60;
inline constexpr std::int64_t rightOption = 61;
inline constexpr std::int64_t rightControl = 62;
inline constexpr std::int64_t fn = 63;
inline constexpr std::int64_t insert = 114;

// Keys without an ANSI position start here.
inline constexpr std::int64_t firstUnpositioned = 256;
// Evdev codes end below this (KEY_MAX + 1), so every key code is below firstUnpositioned + this.
inline constexpr int evdevCodeCount = 768;

// The key code of the key with this evdev code; nullopt for a code no key has.
std::optional<std::int64_t> fromEvdev(int evdevCode);
// The evdev code of the key with this key code; nullopt for a code no evdev key produces.
std::optional<int> toEvdev(std::int64_t keyCode);

} // namespace platform::VirtualKeyCodes
