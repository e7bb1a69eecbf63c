#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/Date.h"

namespace platform {

// An HTTP date in its fixed form, "Sun, 06 Nov 1994 08:49:37 GMT": English day and month names, a
// one- or two-digit day, the time in GMT (also written "UTC" or "UT"). Absent for anything else,
// and for a year outside what a Date holds (about 1678 to 2261).
std::optional<Date> parseHTTPDate(std::string_view text);

} // namespace platform
