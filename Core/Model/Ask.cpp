#include "Core/Model/Ask.h"

#include <algorithm>
#include <array>
#include <chrono>

#include <fmt/format.h>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/LocalDateText.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/DateFormatter.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"

namespace tamsel {

namespace {

// ASCII's letters and digits by one table load a byte: a search scores every window of its candidate
// meetings.
constexpr std::array<bool, 256> asciiWordBytes = [] {
    std::array<bool, 256> bytes{};
    for (int byte = 0; byte < 0x80; ++byte) {
        bytes[static_cast<std::size_t>(byte)] = platform::isASCIIAlphanumeric(static_cast<char>(byte));
    }
    return bytes;
}();

bool isASCIIWordByte(char c) {
    return asciiWordBytes[static_cast<unsigned char>(c)];
}

constexpr std::size_t maximumKeywords = 6;

constexpr std::array<std::string_view, 33> stopwords{
    "a",   "an",   "the",   "is",  "was",  "are",  "were", "to",  "of",  "in", "on",
    "for", "and",  "or",    "it",  "that", "this", "what", "who", "did", "do", "does",
    "how", "when", "where", "why", "be",   "by",   "at",   "as",  "if",  "so", "i",
};

// Letters and numbers, judged by a character's first scalar, which is a mark only for
// a mark standing alone.
bool isLetterOrNumber(std::string_view character) {
    std::vector<char32_t> scalars = platform::codePoints(platform::firstGrapheme(character));
    return !scalars.empty() && platform::isAlphanumeric(scalars.front());
}

// The text lower-cased and cut into words at every character that is neither a letter
// nor a number.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::string current;
    // Each character either grows the word under way or ends it.
    const auto take = [&](std::string_view character, bool inWord) {
        if (inWord) {
            current += character;
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    };
    if (platform::isASCII(text)) {
        // Each ASCII character is a character of its own (a CR LF pair is one, but neither is a letter),
        // so the cut needs no grapheme breaking: a search reads thousands of transcript lines.
        for (const char byte : text) {
            const char lowered = platform::lowercasedASCII(byte);
            take(std::string_view(&lowered, 1), platform::isASCIIAlphanumeric(byte));
        }
    } else {
        for (const std::string& character : platform::graphemes(platform::lowercased(text))) {
            take(character, isLetterOrNumber(character));
        }
    }
    take({}, false);
    return result;
}

// Whether `word` begins with `prefix` character by character, both in NFC: a byte
// prefix that ends inside one of the word's characters ("e" of "é") is none.
bool beginsWith(std::string_view word, std::string_view prefix) {
    if (!word.starts_with(prefix)) {
        return false;
    }
    if (word.size() == prefix.size() || platform::isASCII(word)) {
        return true;
    }
    return platform::graphemeCount(word.substr(0, prefix.size())) +
               platform::graphemeCount(word.substr(prefix.size())) ==
           platform::graphemeCount(word);
}

const platform::DateFormatter& dayFormatter() {
    static const platform::DateFormatter formatter("yyyy-MM-dd", "en_US_POSIX");
    return formatter;
}

} // namespace

std::vector<std::string> Ask::keywords(std::string_view text) {
    std::vector<std::string> collected;
    // Canonically equivalent spellings of one word are one keyword.
    std::vector<std::string> collectedForms;
    for (std::string& word : words(text)) {
        if (collected.size() == maximumKeywords) {
            break;
        }
        if (platform::graphemeCount(word) < 2 || std::ranges::find(stopwords, word) != stopwords.end()) {
            continue;
        }
        std::string form = platform::normalized(word, platform::NormalizationForm::nfc);
        if (std::ranges::find(collectedForms, form) != collectedForms.end()) {
            continue;
        }
        collectedForms.push_back(std::move(form));
        collected.push_back(std::move(word));
    }
    return collected;
}

std::string Ask::ftsQuery(const std::vector<std::string>& keywords) {
    std::string query;
    for (const std::string& keyword : keywords) {
        if (!query.empty()) {
            query += " OR ";
        }
        query += keyword;
        query += '*';
    }
    return query;
}

std::int64_t Ask::score(std::string_view text, const std::vector<std::string>& keywords) {
    if (keywords.empty()) {
        return 0;
    }
    std::vector<std::string> prefixes;
    for (const std::string& keyword : keywords) {
        prefixes.push_back(platform::normalized(keyword, platform::NormalizationForm::nfc));
    }
    std::int64_t total = 0;
    if (platform::isASCII(text)) {
        // ASCII is in NFC already, and its words are its runs of letters and digits: each is compared where
        // it lies, lower-cased byte by byte, without a list of them. A search scores every window of its
        // candidate meetings.
        for (std::size_t at = 0; at < text.size();) {
            if (!isASCIIWordByte(text[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < text.size() && isASCIIWordByte(text[end])) {
                ++end;
            }
            const std::string_view word = text.substr(at, end - at);
            for (const std::string& prefix : prefixes) {
                if (prefix.size() <= word.size() &&
                    std::equal(prefix.begin(), prefix.end(), word.begin(), [](char wanted, char heard) {
                        return wanted == platform::lowercasedASCII(heard);
                    })) {
                    ++total;
                }
            }
            at = end;
        }
        return total;
    }
    for (const std::string& word : words(platform::normalized(text, platform::NormalizationForm::nfc))) {
        for (const std::string& prefix : prefixes) {
            if (beginsWith(word, prefix)) {
                ++total;
            }
        }
    }
    return total;
}

std::optional<platform::Date> Ask::startOfLocalDay(std::string_view day) {
    return dayFormatter().date(day);
}

std::optional<platform::Date> Ask::startOfLocalDayAfter(std::string_view day) {
    if (!startOfLocalDay(day)) {
        return std::nullopt;
    }
    // The next day by the calendar, never by adding hours: local days last 23 to 25 hours.
    const auto number = [&](std::size_t offset, std::size_t length) {
        int value = 0;
        for (char digit : day.substr(offset, length)) {
            value = value * 10 + (digit - '0');
        }
        return value;
    };
    using namespace std::chrono;
    const year_month_day next{sys_days{year{number(0, 4)} / month{static_cast<unsigned>(number(5, 2))} /
                                       std::chrono::day{static_cast<unsigned>(number(8, 2))}} +
                              days{1}};
    return startOfLocalDay(fmt::format("{:04}-{:02}-{:02}", static_cast<int>(next.year()),
                                       static_cast<unsigned>(next.month()),
                                       static_cast<unsigned>(next.day())));
}

std::string Ask::todayString(const platform::Date& date) {
    return platform::localDayText(date);
}

} // namespace tamsel
