/*
 * Rewrites English text in a fixed chain: punctuation is mapped, abbreviations are spelled out,
 * then eight patterns run over the digits one after another. Each pass takes the string of the
 * pass before and may leave plain digits for a later one, so the order of the passes is part of
 * the result. The regex passes share replace(), which builds a new string from the matches, and
 * patterns that are compiled once on first use. Ordinals, years and fractions all rest on one
 * recursive cardinal.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsEnglishNormalizer.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Replacing.h"

namespace sonqua {

namespace {

using Strings = std::vector<std::string>;

// The patterns are constants: one that does not compile is a fault of this file, not of any input.
platform::RegularExpression compiledPattern(std::string_view pattern) {
    try {
        return platform::RegularExpression(pattern);
    } catch (const std::exception& error) {
        // A string_view need not end in a null byte, so %.*s gets the length as an int.
        std::fprintf(stderr, "Sonqua/LuxTtsEnglishNormalizer: pattern %.*s does not compile: %s\n",
                     static_cast<int>(pattern.size()), pattern.data(), error.what());
        std::abort();
    }
}

// Applied from top to bottom, so one row can feed a later one: "。。。" becomes "..." through the
// second row and then "…" through the last.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> punctuationMap{{
    {"\uFF0C", ","},
    {"\u3002", "."},
    {"\uFF01", "!"},
    {"\uFF1F", "?"},
    {"\uFF1B", ";"},
    {"\uFF1A", ":"},
    {"\u3001", ","},
    {"\u2018", "'"},
    {"\u201C", "\""},
    {"\u201D", "\""},
    {"\u2019", "'"},
    {"\u22EF", "\u2026"},
    {"\u00B7\u00B7\u00B7", "\u2026"},
    {"\u30FB\u30FB\u30FB", "\u2026"},
    {"...", "\u2026"},
}};

// Matched as whole words in any letter case, so "mr" does not fire inside "mrs". The replacement
// is lower case whatever the input was: "MR" gives "mister".
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> abbreviationTable{{
    {"mrs", "misess"},   {"mr", "mister"},    {"dr", "doctor"},     {"st", "saint"},
    {"co", "company"},   {"jr", "junior"},    {"maj", "major"},     {"gen", "general"},
    {"drs", "doctors"},  {"rev", "reverend"}, {"lt", "lieutenant"}, {"hon", "honorable"},
    {"sgt", "sergeant"}, {"capt", "captain"}, {"esq", "esquire"},   {"ltd", "limited"},
    {"col", "colonel"},  {"ft", "fort"},      {"etc", "et cetera"}, {"btw", "by the way"},
}};

struct Abbreviation {
    platform::RegularExpression pattern;
    std::string_view expansion;
};

// Compiled on the first call and then kept; C++ runs the initialisation of a function-local static
// once even with several threads. The leading \b also spares ordinals: in "1st" no word boundary
// lies between digit and letter, so "st" is left for the number passes.
const std::vector<Abbreviation>& abbreviations() {
    static const std::vector<Abbreviation> compiled = [] {
        std::vector<Abbreviation> result;
        for (const auto& [abbreviation, expansion] : abbreviationTable) {
            // Ends at a word boundary, not at a period: "Dr." keeps its period.
            result.push_back({compiledPattern("(?i)\\b" + std::string(abbreviation) + "\\b"), expansion});
        }
        return result;
    }();
    return compiled;
}

// Listed in the order normalizeNumbers applies them. The passes read group 1, and group 2 too for
// a fraction, but ordinal and number read the whole match, since the first captures just the
// suffix and the second captures nothing.
struct NumberPatterns {
    platform::RegularExpression commaNumber = compiledPattern(R"(([0-9][0-9\,]+[0-9]))");
    platform::RegularExpression pounds = compiledPattern(R"(£([0-9\,]*[0-9]+))");
    platform::RegularExpression dollars = compiledPattern(R"(\$([0-9\.\,]*[0-9]+))");
    platform::RegularExpression fraction = compiledPattern(R"(([0-9]+)/([0-9]+))");
    platform::RegularExpression decimal = compiledPattern(R"(([0-9]+\.[0-9]+))");
    platform::RegularExpression percent = compiledPattern(R"(([0-9\.\,]*[0-9]+%))");
    platform::RegularExpression ordinal = compiledPattern(R"([0-9]+(st|nd|rd|th))");
    platform::RegularExpression number = compiledPattern(R"([0-9]+)");
};

const NumberPatterns& numberPatterns() {
    static const NumberPatterns patterns;
    return patterns;
}

constexpr std::array<std::string_view, 20> ones{
    "zero",     "one",     "two",     "three",     "four",     "five",     "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen",
};

// Entries 0 and 1 are never read, because values under 20 come from ones.
constexpr std::array<std::string_view, 10> tens{
    "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety",
};

// Has to stay in descending order: cardinalOfMagnitude tries each scale once and goes on with the
// remainder.
constexpr std::array<std::pair<std::uint64_t, std::string_view>, 4> scales{{
    {1'000'000'000'000, "trillion"},
    {1'000'000'000, "billion"},
    {1'000'000, "million"},
    {1'000, "thousand"},
}};

// Last words whose ordinal is not made by adding "th" or by turning "y" into "ieth".
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> ordinalExceptions{{
    {"one", "first"},
    {"two", "second"},
    {"three", "third"},
    {"five", "fifth"},
    {"eight", "eighth"},
    {"nine", "ninth"},
    {"twelve", "twelfth"},
}};

// Works on the magnitude, so that the most negative value has words too.
std::string cardinalOfMagnitude(std::uint64_t value) {
    if (value < 20) {
        return std::string(ones[value]);
    }
    if (value < 100) {
        std::string words(tens[value / 10]);
        if (value % 10 != 0) {
            words += "-";
            words += ones[value % 10];
        }
        return words;
    }
    // 105 gives "one hundred" and, through the recursion on 5, " five"; 300 has no remainder and
    // stops at "three hundred".
    if (value < 1000) {
        std::string words = std::string(ones[value / 100]) + " hundred";
        if (value % 100 != 0) {
            words += " " + cardinalOfMagnitude(value % 100);
        }
        return words;
    }
    // 1234005 gives the groups "one million", "two hundred thirty-four thousand" and "five",
    // joined by ", ". From a thousand trillion up, the quotient itself passes 999 and the
    // recursion gives it scales of its own: 2000 trillion reads "two thousand trillion".
    std::string words;
    std::uint64_t remainder = value;
    const auto addGroup = [&words](const std::string& group) {
        words += words.empty() ? group : ", " + group;
    };
    for (const auto& [scale, name] : scales) {
        if (scale <= remainder) {
            addGroup(cardinalOfMagnitude(remainder / scale) + " " + std::string(name));
            remainder %= scale;
        }
    }
    if (remainder != 0) {
        addGroup(cardinalOfMagnitude(remainder));
    }
    return words;
}

// A number pass's text that does not read as a 64-bit integer counts as `fallback`.
std::int64_t integerOr(std::string_view text, std::int64_t fallback) {
    return platform::decimalInteger(text).value_or(fallback);
}

bool containsASCIIDigit(std::string_view text) {
    for (const char c : text) {
        if (platform::isASCIIDigit(c)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string LuxTtsEnglishNormalizer::normalize(std::string_view text) {
    // Punctuation goes first so that the later passes meet ASCII marks: "1，000" becomes "1,000",
    // which the comma pass can then join.
    return normalizeNumbers(expandAbbreviations(mapPunctuations(text)));
}

std::string LuxTtsEnglishNormalizer::mapPunctuations(std::string_view text) {
    std::string result(text);
    for (const auto& [from, to] : punctuationMap) {
        if (result.find(from) != std::string::npos) {
            result = platform::replacingAll(result, from, to);
        }
    }
    return result;
}

std::string LuxTtsEnglishNormalizer::expandAbbreviations(std::string_view text) {
    std::string result(text);
    for (const Abbreviation& abbreviation : abbreviations()) {
        // The input is a view of result itself; replace finishes its new string before the
        // assignment overwrites the old one.
        result = replace(abbreviation.pattern, result,
                         [&](const Strings&) { return std::string(abbreviation.expansion); });
    }
    return result;
}

std::string LuxTtsEnglishNormalizer::normalizeNumbers(std::string_view text) {
    // Every pass needs a digit.
    if (!containsASCIIDigit(text)) {
        return std::string(text);
    }
    const NumberPatterns& patterns = numberPatterns();
    // Commas leave first, so that "1,234" is one number for all later passes. The pattern needs
    // three characters, the least that a comma between two digits takes.
    std::string result = replace(patterns.commaNumber, text, [](const Strings& match) {
        return platform::replacingAll(match[1], ",", "");
    });
    result = replace(patterns.pounds, result, [](const Strings& match) { return match[1] + " pounds"; });
    // Money comes before the decimal pass, which would turn "$3.50" into "$3 point 50".
    result = replace(patterns.dollars, result, [](const Strings& match) { return expandDollars(match[1]); });
    // Without this pass ahead of the last one, "1/2" would be read as two separate numbers around
    // a slash.
    result = replace(patterns.fraction, result, [](const Strings& match) {
        return expandFraction(integerOr(match[1], 0), integerOr(match[2], 1));
    });
    // Decimals come before percentages: "3.5%" becomes "3 point 5%", of which the next pass
    // matches "5%" and gives "3 point 5 percent".
    result = replace(patterns.decimal, result,
                     [](const Strings& match) { return platform::replacingAll(match[1], ".", " point "); });
    result = replace(patterns.percent, result,
                     [](const Strings& match) { return platform::replacingAll(match[1], "%", " percent"); });
    // Has to run before the number pass, which would take the digits of "21st" and leave "st"
    // behind.
    result = replace(patterns.ordinal, result,
                     [](const Strings& match) { return " " + ordinalWords(match[0]) + " "; });
    // Reads the digit runs that earlier passes left or wrote, so the 2 of "2 dollars" becomes a
    // word here. The spaces around each result can double up; the tokenizer of LuxTtsG2p skips
    // them.
    return replace(patterns.number, result,
                   [](const Strings& match) { return expandNumber(integerOr(match[0], 0)); });
}

std::string LuxTtsEnglishNormalizer::cardinalWords(std::int64_t value) {
    if (value < 0) {
        // Negating as unsigned avoids signed overflow: -9223372036854775808 has the magnitude
        // 9223372036854775808, which std::int64_t cannot hold.
        return "minus " + cardinalOfMagnitude(0 - static_cast<std::uint64_t>(value));
    }
    return cardinalOfMagnitude(static_cast<std::uint64_t>(value));
}

std::string LuxTtsEnglishNormalizer::ordinalWords(std::string_view digitsAndSuffix) {
    std::size_t digits = 0;
    while (digits < digitsAndSuffix.size() && platform::isASCIIDigit(digitsAndSuffix[digits])) {
        ++digits;
    }
    const auto value = platform::decimalInteger(digitsAndSuffix.substr(0, digits));
    if (digits == 0 || !value) {
        return std::string(digitsAndSuffix);
    }
    return ordinalize(cardinalWords(*value));
}

std::string LuxTtsEnglishNormalizer::ordinalize(std::string_view cardinal) {
    // Only the word after the last space or hyphen changes: "one hundred five" keeps "one hundred
    // " and turns "five" into "fifth".
    const std::size_t separator = cardinal.find_last_of(" -");
    const std::string_view prefix =
        separator == std::string_view::npos ? std::string_view() : cardinal.substr(0, separator + 1);
    const std::string_view last =
        separator == std::string_view::npos ? cardinal : cardinal.substr(separator + 1);
    std::string ordinal;
    for (const auto& [word, exception] : ordinalExceptions) {
        if (last == word) {
            ordinal = exception;
        }
    }
    // The regular endings: "twenty" gives "twent" and "ieth", "four" gives "fourth".
    if (ordinal.empty()) {
        ordinal = last.ends_with('y') ? std::string(last.substr(0, last.size() - 1)) + "ieth"
                                      : std::string(last) + "th";
    }
    // The prefix keeps its separator; with none (or nothing before it) the new word stands alone.
    return separator == std::string_view::npos || separator == 0 ? ordinal : std::string(prefix) + ordinal;
}

std::string LuxTtsEnglishNormalizer::expandNumber(std::int64_t value) {
    // 2000 to 2009 are taken out before the century rule below, which would read 2005 as "twenty
    // oh five".
    if (value == 2000) {
        return " two thousand ";
    }
    if (value > 2000 && value < 2010) {
        return " two thousand " + std::string(ones[value - 2000]) + " ";
    }
    // Any bare number from 1001 to 2999 is read the way a year is: 1984 gives "nineteen
    // eighty-four", 1905 "nineteen oh five", 1900 "nineteen hundred" and 2010 "twenty ten". 1000
    // and 3000 go to the plain cardinal. Where low indexes ones it is 1 to 9.
    if (value > 1000 && value < 3000) {
        const std::int64_t high = value / 100;
        const std::int64_t low = value % 100;
        if (low == 0) {
            return " " + cardinalWords(high) + " hundred ";
        }
        if (low < 10) {
            return " " + cardinalWords(high) + " oh " + std::string(ones[low]) + " ";
        }
        return " " + cardinalWords(high) + " " + cardinalWords(low) + " ";
    }
    return " " + cardinalWords(value) + " ";
}

std::string LuxTtsEnglishNormalizer::expandDollars(std::string_view amount) {
    std::vector<std::string_view> parts;
    // Cuts at each period, so "2.50" gives "2" and "50". At least one part is pushed even without
    // a period, which is why parts[0] can be read below.
    for (std::size_t start = 0;;) {
        const std::size_t dot = amount.find('.', start);
        parts.push_back(
            amount.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (parts.size() >= 3) {
        // Its digits are read by the last number pass.
        return " " + std::string(amount) + " dollars ";
    }
    const std::int64_t dollars = integerOr(parts[0], 0);
    const std::int64_t cents = parts.size() == 2 ? integerOr(parts[1], 0) : 0;
    const std::string dollarUnit = dollars == 1 ? "dollar" : "dollars";
    const std::string centUnit = cents == 1 ? "cent" : "cents";
    // The amounts stay in digits for the last number pass. "2.50" gives "2 dollars, 50 cents", and
    // "0.50" gives "50 cents", as a part equal to zero is left out.
    if (dollars != 0 && cents != 0) {
        return " " + std::to_string(dollars) + " " + dollarUnit + ", " + std::to_string(cents) + " " +
               centUnit + " ";
    }
    if (dollars != 0) {
        return " " + std::to_string(dollars) + " " + dollarUnit + " ";
    }
    if (cents != 0) {
        return " " + std::to_string(cents) + " " + centUnit + " ";
    }
    return " zero dollars ";
}

std::string LuxTtsEnglishNormalizer::expandFraction(std::int64_t numerator, std::int64_t denominator) {
    // Halves and quarters have words of their own, with a singular for the numerator 1: 3/4 gives
    // "three quarters". Other denominators take the ordinal, so 1/8 gives "one eighth".
    if (denominator == 2) {
        return numerator == 1 ? " one half " : " " + cardinalWords(numerator) + " halves ";
    }
    if (denominator == 4) {
        return numerator == 1 ? " one quarter " : " " + cardinalWords(numerator) + " quarters ";
    }
    return " " + cardinalWords(numerator) + " " + ordinalize(cardinalWords(denominator)) + " ";
}

std::string LuxTtsEnglishNormalizer::replace(const platform::RegularExpression& expression,
                                             std::string_view in,
                                             const std::function<std::string(const Strings&)>& transform) {
    const std::vector<platform::RegexMatch> matches = expression.matches(in);
    if (matches.empty()) {
        return std::string(in);
    }
    // Made from the last match back, as the offsets of the unchanged input say, then put together in one
    // pass instead of shifting the text's tail once per match.
    std::vector<std::string> replacements(matches.size());
    for (std::size_t index = matches.size(); index-- > 0;) {
        const platform::RegexMatch& match = matches[index];
        Strings strings;
        strings.reserve(match.groups.size() + 1);
        // The whole match takes index 0, so that capture group n is found at index n in the
        // transforms.
        strings.emplace_back(match.matched);
        for (const auto& group : match.groups) {
            strings.emplace_back(group.value_or(std::string_view()));
        }
        replacements[index] = transform(strings);
    }
    std::string result;
    result.reserve(in.size() + in.size() / 2);
    std::size_t copied = 0;
    for (std::size_t index = 0; index < matches.size(); ++index) {
        // Relies on matches that come in ascending order and do not overlap: the difference is
        // unsigned and would wrap if a match began before the end of the previous one.
        result.append(in, copied, matches[index].begin - copied);
        result += replacements[index];
        copied = matches[index].end;
    }
    result.append(in, copied);
    return result;
}

} // namespace sonqua
