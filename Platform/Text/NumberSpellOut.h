#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Whole numbers as English words by the CLDR spell-out rules of the locale "en_US_POSIX": 21 gives
// "twenty-one", 105 "one hundred five", -5 "minus five". Numbers beyond the rules' words come back
// in digits, as the rules write them. One formatter serves the process: it is made on first use and
// formats one number at a time, so any thread may call.
class NumberSpellOut {
public:
    // Absent only when the formatter cannot be made (ICU's data missing) or fails.
    static std::optional<std::string> spellOut(std::int64_t value);
};

} // namespace platform
