/*
 * Splits one token into runs of letters, runs of digits and single symbols, and joins their spoken
 * forms with spaces. Flags gathered on the way decide at the end whether the token needed
 * rewriting at all. One character that fits no kind makes parse refuse the whole token.
 */
#include "textnorm/src/tn/en/Word.h"

#include <array>
#include <utility>
#include <vector>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::word {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 23> symbols{{
    {"#", "hash"},         {"$", "dollar"},         {"%", "percent"},
    {"&", "and"},          {"*", "asterisk"},       {"+", "plus"},
    {"/", "slash"},        {"=", "equal sign"},     {"@", "at"},
    {"^", "circumflex"},   {"_", "underscore"},     {"|", "vertical bar"},
    {"~", "tilde"},        {"\u00A3", "pound"},     {"\u00A5", "yen"},
    {"\u00A7", "section"}, {"\u00A9", "copyright"}, {"\u00AE", "registered trademark"},
    {"\u00B0", "degree"},  {"\u00BA", "degree"},    {"\u20A9", "won"},
    {"\u20AC", "euro"},    {"\u2122", "trademark"},
}};

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    // Without this test and/or would be read as and slash or.
    if (text.empty() || contains_white_space(text) || equals_ignoring_ascii_case(text, "and/or")) {
        return std::nullopt;
    }
    std::vector<std::string> words;
    bool symbol = false;
    bool digits = false;
    bool letters = false;
    bool small = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_letter(text[i])) {
            const std::size_t start = i;
            while (i < text.size() && is_letter(text[i])) {
                small = small || is_lower(text[i]);
                ++i;
            }
            words.emplace_back(text.substr(start, i - start));
            letters = true;
            continue;
        }
        if (is_digit(text[i])) {
            const std::size_t start = i;
            while (i < text.size() && is_digit(text[i])) {
                ++i;
            }
            words.push_back(spell_digits(text.substr(start, i - start)));
            digits = true;
            continue;
        }
        const std::string_view rest = text.substr(i);
        bool known = false;
        for (const auto& [written, spoken] : symbols) {
            if (rest.starts_with(written)) {
                words.emplace_back(spoken);
                // The step is the symbol's length in bytes; a step of one would land inside a
                // longer symbol such as the euro sign.
                i += written.size();
                known = true;
                break;
            }
        }
        if (!known) {
            // Dashes and dots are not in the table, so A-1 and 3.5 end here.
            return std::nullopt;
        }
        symbol = true;
    }
    // Without a symbol, the token must have digits, letters and at least one lower-case letter. So
    // abc123 is read out, while ABC123, abc and 123 give no value.
    if (!symbol && !(digits && letters && small)) {
        return std::nullopt;
    }
    std::string spoken = join(words, " ");
    if (spoken == text) {
        return std::nullopt;
    }
    return spoken;
}

} // namespace textnorm::tn::en::word
