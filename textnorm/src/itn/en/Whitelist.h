#pragma once

// Fixed spoken phrases and their written forms: «s and p five hundred» gives S&P 500,
// «doctor» dr. wherever it stands in the span.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::whitelist {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::itn::en::whitelist
