#pragma once

// Fixed abbreviations (Dr. doctor, e.g. for example) and dotted capital initials
// merged into one word (U.S.A. USA).

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::whitelist {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::whitelist
