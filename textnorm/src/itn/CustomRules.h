#pragma once

// The custom rules as a class of the spoken-to-written cascades. The list itself and its
// operations are declared with the library's C-interface operations.

#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/custom_rules/CustomRules.h"

namespace textnorm::custom_rules {

// The written form of the rule whose spoken form is the whole span, trimmed and
// lower-cased; a rule never matches inside a longer span.
std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::custom_rules
