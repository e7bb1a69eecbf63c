#pragma once

#include <string_view>

namespace platform {

// Whether the two texts are equal once both are case-folded in full (ICU's default folding, so "ß"
// equals "SS"): letter case is ignored, accents and every other difference count. Ill-formed UTF-8
// compares as U+FFFD.
bool equalIgnoringCase(std::string_view first, std::string_view second);

} // namespace platform
