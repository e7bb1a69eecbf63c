#pragma once

#include <string>
#include <string_view>

namespace textnorm {

// Every occurrence of from (not empty), found left to right without overlaps, replaced by to.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace textnorm
