/*
 * Turns one code-like token into speakable text, or gives no value when the token does not
 * qualify. parse checks the whole token first, settles two special shapes, then cuts the rest at
 * dashes and slashes. render_segment speaks each piece, and all pieces append to one shared output
 * string. Separators are copied into that string as they stand, and its last character decides the
 * spacing.
 */
#include "textnorm/src/tn/en/Serial.h"

#include <array>
#include <utility>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::serial {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> symbols{{
    {"#", "hash"},
    {"$", "dollar"},
    {"%", "percent"},
    {"&", "and"},
    {"*", "asterisk"},
    {"+", "plus"},
    {"=", "equals"},
    {"@", "at"},
    {"\u00A3", "pound"},
    {"\u00A5", "yen"},
    {"\u20A9", "won"},
    {"\u20AC", "euro"},
}};

// The symbol starting at `index`, with its length in bytes.
std::optional<std::pair<std::string_view, std::size_t>> symbol_at(std::string_view text, std::size_t index) {
    for (const auto& [symbol, word] : symbols) {
        if (text.substr(index).starts_with(symbol)) {
            return std::pair{word, symbol.size()};
        }
    }
    return std::nullopt;
}

bool is_separator(char c) {
    return c == '-' || c == '/';
}

// No space goes in at the start or after a separator, so B, a copied dash and then 52 give B-fifty
// two.
void append_word(std::string& output, std::string_view word) {
    if (!output.empty() && !is_separator(output.back())) {
        output.push_back(' ');
    }
    output.append(word);
}

bool all_zeros(std::string_view digits) {
    return digits.find_first_not_of('0') == std::string_view::npos;
}

} // namespace

// An empty segment succeeds and adds nothing. On false the output may already hold words from
// earlier runs, so the caller has to drop it.
bool render_segment(std::string_view segment, std::string& output) {
    bool lettered = false;
    for (char c : segment) {
        lettered = lettered || is_letter(c);
    }
    std::size_t i = 0;
    while (i < segment.size()) {
        const char c = segment[i];
        if (is_letter(c) || is_digit(c)) {
            const bool letters = is_letter(c);
            std::size_t end = i;
            while (end < segment.size() && (letters ? is_letter(segment[end]) : is_digit(segment[end]))) {
                ++end;
            }
            const std::string_view run = segment.substr(i, end - i);
            i = end;
            if (letters) {
                append_word(output, run);
                continue;
            }
            bool asNumber = false;
            // A leading zero forces single digits. Beside letters, only one or two digits, or a
            // digit followed by zeros, count as a number: 380 in A380 is spelled out, 300 in A300
            // is a number. Letters count only within the same segment, so the 380 of A-380 is read
            // whole.
            if (run.front() != '0') {
                asNumber = lettered ? run.size() <= 2 || all_zeros(run.substr(1)) : run.size() <= 4;
            }
            if (!asNumber) {
                for (char digit : run) {
                    append_word(output, units_word(static_cast<unsigned>(digit - '0')));
                }
                continue;
            }
            // A lettered run of 1 and nineteen zeros passes the test above but exceeds 64 bits, so
            // the conversion can fail.
            const auto value = parse_digits_i64(run);
            if (!value) {
                return false;
            }
            append_word(output, number_to_words(*value));
            continue;
        }
        const auto symbol = symbol_at(segment, i);
        if (!symbol) {
            return false;
        }
        append_word(output, symbol->first);
        i += symbol->second;
    }
    return true;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (text.empty()) {
        return std::nullopt;
    }
    bool digit = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (is_alnum(c) || is_separator(c)) {
            digit = digit || is_digit(c);
            ++i;
            continue;
        }
        const auto symbol = symbol_at(text, i);
        if (!symbol) {
            return std::nullopt;
        }
        i += symbol->second;
    }
    if (!digit) {
        return std::nullopt;
    }
    // A1, AB2 and XY0 are left alone.
    if (text.size() > 1 && (text.back() == '0' || text.back() == '1' || text.back() == '2')) {
        bool capitals = true;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            capitals = capitals && is_upper(text[i]);
        }
        if (capitals) {
            return std::nullopt;
        }
    }
    // Number per letter: 10/a reads ten per A.
    const std::size_t slash = text.find('/');
    // Exactly one letter must follow the slash; 10/ab goes on to the split below.
    if (slash != std::string_view::npos && slash > 0 && all_digits(text.substr(0, slash)) &&
        slash + 2 == text.size() && is_letter(text.back())) {
        const auto value = parse_digits_i64(text.substr(0, slash));
        if (!value) {
            return std::nullopt;
        }
        return number_to_words(*value) + " per " + ascii_upper(text.substr(text.size() - 1));
    }
    std::string output;
    std::size_t start = 0;
    // Going up to text.size() lets the end of the text close the last segment. The size test must
    // precede text[i].
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_separator(text[i])) {
            continue;
        }
        if (!render_segment(text.substr(start, i - start), output)) {
            return std::nullopt;
        }
        if (i < text.size()) {
            output.push_back(text[i]);
        }
        start = i + 1;
    }
    return output;
}

} // namespace textnorm::tn::en::serial
