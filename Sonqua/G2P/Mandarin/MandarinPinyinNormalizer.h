#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonqua {

// Reads one written pinyin syllable into the value the Mandarin front end passes between its stages:
// tone-mark pinyin as the pinyin dictionary writes it ("hǎo"), or digit pinyin as a custom lexicon
// writes it ("hao3"). Pure functions over a constant table.
class MandarinPinyinNormalizer {
public:
    MandarinPinyinNormalizer() = delete;

    struct Syllable {
        // Without tone, in letters a-z with "v" for ü ("hao", "lv", "er").
        std::string base;
        // 1 to 4, or 5 for the neutral tone.
        int tone = 5;
        // The retroflex r suffix; only erhua merging sets it.
        bool erhua = false;

        bool operator==(const Syllable&) const = default;
    };

    // Each precomposed tone-marked vowel (or ń ň ǹ ḿ, or a toneless ü) becomes its plain letter and
    // sets the tone, a later mark overriding an earlier one; every other character, a letter with a
    // combining tone mark included, is kept as written. Nothing is lower-cased and digits are not
    // tones, so "hao3" keeps its digit and tone 5.
    static Syllable normalize(std::string_view text);

    // A base of letters a-z or ü (any case) followed by one ASCII tone digit 1-5; none for anything
    // else ("ma0", "ma", "2", "hǎo3").
    static std::optional<Syllable> parseDigitForm(std::string_view text);
};

} // namespace sonqua
