#pragma once

#include <string>
#include <string_view>

namespace tamsel {

// `text` without the white space and line breaks (Unicode White_Space) at either end.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

} // namespace tamsel
