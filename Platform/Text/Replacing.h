#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` with every occurrence of `from`, found left to right without overlaps, replaced by `to`; the
// bytes are compared as they are. An empty `from` matches nothing.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace platform
