/*
 * Rewrites a spoken date, year, decade, quarter or era as written text, or gives nothing when no
 * form fits. The span is trimmed and lower-cased once into a shared record, and a fixed list of
 * readers tries it in turn; the first that answers wins. Matching is done on the lower-case words,
 * while month names are copied from the typed words, so both word lists must stay alike index for
 * index. Quarters, months and lone years share one year parser, and the lone-year reader puts a
 * stricter test before it.
 */
#include "textnorm/src/itn/en/Date.h"

#include <array>
#include <utility>
#include <vector>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/NumberWords.h"
#include "textnorm/src/itn/en/Ordinal.h"

namespace textnorm::itn::en::date {

namespace {

constexpr std::array<std::string_view, 12> MONTHS{"january",   "february", "march",    "april",
                                                  "may",       "june",     "july",     "august",
                                                  "september", "october",  "november", "december"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> QUARTERS{{
    {"first quarter of ", "Q1"},
    {"second quarter of ", "Q2"},
    {"third quarter of ", "Q3"},
    {"fourth quarter of ", "Q4"},
}};

// The space before each ending makes it a word of its own, so «road» does not read as an era, and
// it also means some text stands before it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> ERAS{{
    {" b c", "BC"},
    {" bc", "BC"},
    {" a d", "AD"},
    {" ad", "AD"},
}};

constexpr std::array<std::pair<std::string_view, std::int64_t>, 8> DECADES{{
    {"twenties", 20},
    {"thirties", 30},
    {"forties", 40},
    {"fifties", 50},
    {"sixties", 60},
    {"seventies", 70},
    {"eighties", 80},
    {"nineties", 90},
}};

// A spoken date: the trimmed input as typed, its lower-case copy and the words of both.
struct Spoken {
    std::string_view typed;
    // Points into the lower-case string that parse holds, as words does, so a Spoken must not
    // outlive that call.
    std::string_view text;
    std::vector<std::string_view> words;
    std::vector<std::string_view> typedWords;
};

bool is_eleven_to_nineteen(std::string_view word) {
    const auto value = ones_value(word);
    return value && *value >= 11 && *value <= 19;
}

// "ten" to "nineteen", "twenty" and "twenty one": the centuries before a decade word.
std::optional<std::int64_t> century_value(std::string_view words) {
    if (words == "twenty one") {
        return 21;
    }
    if (words == "twenty") {
        return 20;
    }
    if (is_teen_word(words)) {
        return ones_value(words);
    }
    return std::nullopt;
}

// "eleven" to "nineteen" and "twenty" open a year: «nineteen …» is 1900 and more.
std::optional<std::int64_t> year_base(std::string_view word) {
    if (word == "twenty") {
        return 2000;
    }
    if (is_eleven_to_nineteen(word)) {
        return *ones_value(word) * 100;
    }
    return std::nullopt;
}

// An unread second part or a sum past 64 bits gives nothing, so callers can pass a reader's result
// in unchecked.
std::optional<std::int64_t> plus(std::int64_t base, std::optional<std::int64_t> value) {
    std::int64_t sum = 0;
    if (!value || __builtin_add_overflow(base, *value, &sum)) {
        return std::nullopt;
    }
    return sum;
}

std::optional<std::string> year_text(std::string_view words) {
    const auto year = parse_year_number(words);
    if (!year) {
        return std::nullopt;
    }
    return to_decimal(*year);
}

// The ordinal reader's numeral without its suffix: «twenty first» gives 21.
std::optional<std::string> ordinal_day(std::string_view words) {
    const auto ordinal = ordinal::parse(words);
    if (!ordinal) {
        return std::nullopt;
    }
    std::string digits;
    for (char c : *ordinal) {
        if (is_digit(c)) {
            digits.push_back(c);
        }
    }
    return digits;
}

std::optional<std::string> quarter(const Spoken& spoken) {
    for (const auto& [prefix, label] : QUARTERS) {
        if (spoken.text.starts_with(prefix)) {
            const auto year = year_text(spoken.text.substr(prefix.size()));
            if (!year) {
                return std::nullopt;
            }
            return std::string(label) + " " + *year;
        }
    }
    return std::nullopt;
}

std::optional<std::string> era(const Spoken& spoken) {
    for (const auto& [ending, name] : ERAS) {
        if (!spoken.text.ends_with(ending)) {
            continue;
        }
        const std::string_view before = spoken.text.substr(0, spoken.text.size() - ending.size());
        const std::vector<std::string_view> words = splitAtWhitespace(before);
        std::optional<std::int64_t> number;
        // «nineteen eighty four b c» is 19 hundreds and 84.
        if (words.size() >= 2) {
            const auto hundreds = in_range(cardinal::words_to_int64(words[0]), 1, 99);
            const auto rest = in_range(cardinal::words_to_int64(join_words(words, 1, words.size())), 0, 99);
            if (hundreds && rest) {
                number = *hundreds * 100 + *rest;
            }
        }
        if (!number) {
            number = cardinal::words_to_int64(before);
        }
        if (!number) {
            return std::nullopt;
        }
        return to_decimal(*number) + std::string(name);
    }
    return std::nullopt;
}

std::optional<std::string> decade(const Spoken& spoken) {
    for (const auto& [word, value] : DECADES) {
        if (!spoken.text.ends_with(word)) {
            continue;
        }
        // What precedes the decade word must be a whole century or nothing: «nineties» gives 90s,
        // and «nineteen nineties» writes 19 and 90 side by side for 1990s.
        const std::string_view before =
            platform::trimmingWhitespace(spoken.text.substr(0, spoken.text.size() - word.size()));
        if (before.empty()) {
            return to_decimal(value) + "s";
        }
        if (const auto century = century_value(before)) {
            return to_decimal(*century) + to_decimal(value) + "s";
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The month as typed: the first typed word whose lower-case form is the month.
std::string_view typed_month(const Spoken& spoken, std::string_view month) {
    for (std::string_view word : spoken.typedWords) {
        if (lower(word) == month) {
            return word;
        }
    }
    return month;
}

std::optional<std::string> day_of_month(const Spoken& spoken) {
    if (!spoken.text.starts_with("the ")) {
        return std::nullopt;
    }
    const std::string_view after = spoken.text.substr(4);
    const std::size_t of = after.find(" of ");
    if (of == std::string_view::npos) {
        return std::nullopt;
    }
    const auto day = ordinal_day(after.substr(0, of));
    const std::vector<std::string_view> rest = splitAtWhitespace(after.substr(of + 4));
    if (!day || rest.empty() || !find_month(rest[0])) {
        return std::nullopt;
    }
    std::string written = *day + " " + std::string(typed_month(spoken, rest[0]));
    if (rest.size() == 1) {
        return written;
    }
    const auto year = year_text(join_words(rest, 1, rest.size()));
    if (!year) {
        return std::nullopt;
    }
    return written + " " + *year;
}

std::optional<std::string> month_and_year(const Spoken& spoken) {
    if (spoken.words.size() < 2 || !find_month(spoken.words[0])) {
        return std::nullopt;
    }
    // All words after the month must form the year. «january five» fails, since a lone 5 is below
    // the 100 that parse_year_number asks for, and is left to month_day_year.
    const auto year = year_text(join_words(spoken.words, 1, spoken.words.size()));
    if (!year) {
        return std::nullopt;
    }
    return std::string(spoken.typedWords[0]) + " " + *year;
}

std::optional<std::string> month_day_year(const Spoken& spoken) {
    const std::vector<std::string_view>& words = spoken.words;
    const std::size_t n = words.size();
    if (n < 2 || !find_month(words[0])) {
        return std::nullopt;
    }
    const std::string month(spoken.typedWords[0]);
    // The day is one to three words read as an ordinal, «twenty first».
    for (std::size_t dayEnd = 2; dayEnd <= std::min<std::size_t>(n, 4); ++dayEnd) {
        // dayEnd is one past the last day word. Shorter days are tried first, and a day whose
        // following words are no year does not end the search, since a longer day may still fit.
        const auto day = ordinal_day(join_words(words, 1, dayEnd));
        if (!day) {
            continue;
        }
        if (dayEnd == n) {
            return month + " " + *day;
        }
        if (const auto year = year_text(join_words(words, dayEnd, n))) {
            return month + " " + *day + " " + *year;
        }
    }
    // Without an ordinal the day is a single cardinal word of 1 to 31: in «may five twenty twenty»
    // this takes «five» as day 5 and leaves «twenty twenty» as 2020.
    const auto day = in_range(cardinal::words_to_int64(words[1]), 1, 31);
    if (!day) {
        return std::nullopt;
    }
    if (n == 2) {
        return month + " " + to_decimal(*day);
    }
    const auto year = year_text(join_words(words, 2, n));
    if (!year) {
        return std::nullopt;
    }
    return month + " " + to_decimal(*day) + " " + *year;
}

// parse_year_number takes many plain numbers, so a span without a month or quarter must first look
// like a year: «twenty five» is refused here, though the parser would give 2005.
std::optional<std::string> year_alone(const Spoken& spoken) {
    const std::vector<std::string_view>& words = spoken.words;
    if (spoken.text.starts_with("two thousand") || spoken.text.starts_with("one thousand")) {
        return year_text(spoken.text);
    }
    bool year = false;
    if (words.size() == 2) {
        // «twenty ten», «nineteen eighty»; «twenty twenty» alone is more often a score.
        year = (words[0] == "twenty" && is_teen_word(words[1])) ||
               (is_eleven_to_nineteen(words[0]) && (is_teen_word(words[1]) || is_tens_word(words[1])));
    } else if (words.size() >= 3) {
        // With three words or more the opening word is enough: «nineteen oh five» passes and gives
        // 1905, «twenty twenty one» 2021.
        year = is_eleven_to_nineteen(words[0]) || words[0] == "twenty";
    }
    if (!year) {
        return std::nullopt;
    }
    return year_text(spoken.text);
}

} // namespace

// Exact match on a full lower-case name. The view returned points into MONTHS, so it stays valid
// after word is gone.
std::optional<std::string_view> find_month(std::string_view word) {
    for (std::string_view month : MONTHS) {
        if (month == word) {
            return month;
        }
    }
    return std::nullopt;
}

// Tried in order: a thousand prefix, a lone word, an opening word with its tail, and last the
// whole text as one number. The text must start at its first word, since the prefixes are compared
// without trimming.
std::optional<std::int64_t> parse_year_number(std::string_view text) {
    const std::vector<std::string_view> words = splitAtWhitespace(text);
    if (words.empty()) {
        return std::nullopt;
    }
    if (text.starts_with("two thousand")) {
        // Both thousand prefixes are 12 characters long, space included. For «two thousand and
        // five» the rest loses its «and» and reads 5, so the sum is 2005.
        const std::string_view rest = platform::trimmingWhitespace(
            strip_prefix_repeats(platform::trimmingWhitespace(text.substr(12)), "and "));
        return rest.empty() ? 2000 : plus(2000, cardinal::words_to_int64(rest));
    }
    if (text.starts_with("one thousand")) {
        const std::string_view rest = platform::trimmingWhitespace(text.substr(12));
        return rest.empty() ? 1000 : plus(1000, cardinal::words_to_int64(rest));
    }
    if (words.size() == 1) {
        return in_range(cardinal::words_to_int64(words[0]), 100, 9999);
    }
    if (const auto base = year_base(words[0])) {
        const std::string tail = join_words(words, 1, words.size());
        const std::string_view view = tail;
        // «nineteen oh five» is 1905.
        if (view.starts_with("oh ")) {
            return plus(*base, cardinal::words_to_int64(view.substr(3)));
        }
        if (view.starts_with("o ")) {
            return plus(*base, cardinal::words_to_int64(view.substr(2)));
        }
        // «nineteen eighty four» adds 84 to 1900. «nineteen hundred» has no tail below 100, so it
        // drops through to the whole reading, which gives 1900.
        const auto rest = cardinal::words_to_int64(tail);
        if (rest && *rest < 100) {
            return *base + *rest;
        }
    }
    return in_range(cardinal::words_to_int64(text), 100, 9999);
}

std::optional<std::string> parse(std::string_view span) {
    Spoken spoken;
    spoken.typed = platform::trimmingWhitespace(span);
    // Must be a named local: text and words are views into it and are used until the last reader
    // returns.
    const std::string lowered = lower(spoken.typed);
    spoken.text = lowered;
    spoken.words = splitAtWhitespace(spoken.text);
    spoken.typedWords = splitAtWhitespace(spoken.typed);
    using Reader = std::optional<std::string> (*)(const Spoken&);
    // Order matters where forms overlap. «may twenty twenty one» is taken by month_and_year as may
    // 2021; month_day_year could also split it into day 20 and «twenty one», which reads as 2001.
    // year_alone comes last, after the forms with a month, quarter or era.
    for (Reader reader : {quarter, era, decade, day_of_month, month_and_year, month_day_year, year_alone}) {
        if (auto written = reader(spoken)) {
            return written;
        }
    }
    return std::nullopt;
}

} // namespace textnorm::itn::en::date
