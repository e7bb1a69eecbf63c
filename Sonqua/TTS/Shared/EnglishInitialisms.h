#pragma once

#include <set>
#include <string>
#include <string_view>

namespace sonqua {

// Which all-capital words the English phonemizers read letter by letter.
class EnglishInitialisms {
public:
    // 2 to 5 characters, each a single ASCII capital A-Z: "NASA", "AB"; not "A", "ABCDEF", "NaSA",
    // "R2D2" nor accented capitals.
    static bool isCandidate(std::string_view word);
    // Words spelt as letter names even where a lexicon knows them ("AI", "US"); compared exactly.
    static const std::set<std::string>& letterNameOverrides();
};

} // namespace sonqua
