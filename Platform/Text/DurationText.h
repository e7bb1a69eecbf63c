#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class DurationUnit { hour, minute, second };

struct DurationAmount {
    DurationUnit unit;
    std::int64_t value = 0;
};

// The amounts, in the order given, as a list of abbreviated units in the user's locale (LDML short
// width; US English: 1 hr, 30 min). Empty text for no amounts.
std::string shortDurationText(const std::vector<DurationAmount>& amounts);

} // namespace platform
