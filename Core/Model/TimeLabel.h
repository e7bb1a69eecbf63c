#pragma once

#include <cstdint>
#include <string>

namespace tamsel {

// A position in a recording as minutes and two-digit seconds ("62:05"); minutes are
// never wrapped into hours.
std::string timeLabel(std::int64_t milliseconds);

} // namespace tamsel
