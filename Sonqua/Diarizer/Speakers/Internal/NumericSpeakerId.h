#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sonqua::internal {

// The id as a signed 64-bit decimal integer: an optional "+" or "-", then digits only. Nothing for any
// other text, and for a number out of range.
std::optional<std::int64_t> numericSpeakerId(std::string_view id);

} // namespace sonqua::internal
