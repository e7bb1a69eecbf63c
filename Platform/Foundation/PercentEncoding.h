#pragma once

#include <string>
#include <string_view>

namespace platform {

// The bytes with ASCII letters, ASCII digits and the bytes of `kept` as they are, and
// every other byte written as "%" and two upper-case hex digits. Each URL part keeps
// its own set of delimiters, so the caller names it.
std::string percentEncoded(std::string_view bytes, std::string_view kept);

} // namespace platform
