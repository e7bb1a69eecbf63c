#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sonqua {

// Spells a pinyin syllable in the tokens of the Mandarin voice's "v1.1-zh" alphabet: the bopomofo
// initial, one token for the whole final (a CJK character stands for each compound final), ㄦ for
// erhua and the tone digit. Constant tables, built once on first use.
class MandarinBopomofoMap {
public:
    MandarinBopomofoMap() = delete;

    // `base` in letters a-z with "v" for ü. Tones 1-5 append their digit, any other tone none. None
    // for the empty base and for a final that has no token ("yo", "ng").
    static std::optional<std::string> encode(std::string_view base, int tone, bool erhua);

    // The punctuation the front end passes through and a custom lexicon may write, one character
    // each: ; : , . ! ? / — … " ( ) “ ” and the space.
    static const std::unordered_set<std::string>& allowedPunctuation();
    // Pinyin initial (21) and final (38, "v" for ü) to token.
    static const std::unordered_map<std::string, std::string>& initialMap();
    static const std::unordered_map<std::string, std::string>& finalMap();
};

} // namespace sonqua
