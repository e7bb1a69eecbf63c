#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The Murrel phoneme table, taken scalar by scalar: the pad "_", punctuation, Latin letters and the IPA
// letters. A scalar listed twice (the apostrophe) keeps its later id.
namespace sonqua::MurrelSymbols {

// 178 scalars in id order.
const std::vector<char32_t>& symbols();

// The ids of the string's scalars that are in the table; others are dropped.
std::vector<std::int32_t> sequence(std::string_view phonemes);
// The pad id 0 before, between and after the ids: n ids give 2n + 1.
std::vector<std::int32_t> intersperse(std::span<const std::int32_t> ids);

} // namespace sonqua::MurrelSymbols
