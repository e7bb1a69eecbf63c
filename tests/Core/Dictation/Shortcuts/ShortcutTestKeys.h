/*
 * Gives the shortcut tests one set of names for signed key codes and unsigned modifier masks, the
 * masks taken from platform::EventFlags so they follow it.
 */
#pragma once

#include <cstdint>

#include "Platform/Input/EventFlags.h"

// Key codes and modifier bits the shortcut tests type with.
namespace tamsel::testing::keys {

// Zero is a real key here, so it cannot stand for "no key".
inline constexpr std::int64_t a = 0;
inline constexpr std::int64_t k = 40;
inline constexpr std::int64_t one = 18;
inline constexpr std::int64_t space = 49;
inline constexpr std::int64_t escape = 53;
inline constexpr std::int64_t rightSuper = 54;
inline constexpr std::int64_t leftSuper = 55;
inline constexpr std::int64_t leftShift = 56;
inline constexpr std::int64_t leftAlt = 58;
inline constexpr std::int64_t leftCtrl = 59;
inline constexpr std::int64_t rightShift = 60;
inline constexpr std::int64_t rightAlt = 61;
inline constexpr std::int64_t rightCtrl = 62;
inline constexpr std::int64_t fn = 63;
inline constexpr std::int64_t insert = 114;
inline constexpr std::int64_t left = 123;
inline constexpr std::int64_t f5 = 96;

// A mask does not tell sides apart: left Alt is code 58 and right Alt 61, but both go with this
// one alt bit.
inline constexpr std::uint64_t ctrl = platform::EventFlags::control;
inline constexpr std::uint64_t alt = platform::EventFlags::option;
inline constexpr std::uint64_t super = platform::EventFlags::command;
inline constexpr std::uint64_t shift = platform::EventFlags::shift;
inline constexpr std::uint64_t fnFlag = platform::EventFlags::secondaryFn;

} // namespace tamsel::testing::keys
