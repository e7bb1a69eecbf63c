/*
 * Writes spoken mail addresses, web addresses and bare domains in their usual characters. parse
 * looks for a mail shape first, then a spoken scheme, then a spoken www, and last a «dot» between
 * words; each form hands the words from its own start index to one domain walk. Forms are
 * recognised on the lower-case text, but output is built from the typed words, with word counts
 * linking the two. The domain walk also returns the ordinary words that follow a domain, so a
 * result may be longer than the address.
 */
#include "textnorm/src/itn/en/Electronic.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::electronic {

namespace {

// Words that end a spoken domain: what follows them is the sentence again.
constexpr std::array<std::string_view, 39> STOP_WORDS{
    "or",   "an",   "is",   "in",   "on",    "at",    "to",    "of",    "by",     "as",
    "it",   "be",   "do",   "and",  "the",   "for",   "but",   "not",   "are",    "was",
    "has",  "had",  "did",  "may",  "can",   "with",  "from",  "this",  "that",   "were",
    "been", "have", "does", "will", "would", "could", "might", "shall", "should",
};

// A spoken opening and its written form. The closing space of spoken makes the match end at a
// whole word, and the number of words in it is the index where the domain starts.
struct SpokenPrefix {
    std::string_view spoken;
    std::string_view written;
};

constexpr std::array<SpokenPrefix, 4> SCHEMES{{
    {"h t t p s colon slash slash ", "https://"},
    {"h t t p colon slash slash ", "http://"},
    {"https colon slash slash ", "https://"},
    {"http colon slash slash ", "http://"},
}};

constexpr std::array<SpokenPrefix, 3> HOST_PREFIXES{{
    {"w w w dot ", "www."},
    {"w w w. ", "www."},
    {"w w w . ", "www."},
}};

bool is_stop_word(std::string_view lowered) {
    return std::find(STOP_WORDS.begin(), STOP_WORDS.end(), lowered) != STOP_WORDS.end();
}

// Asked before plain words are accepted, since these names are all letters too and would otherwise
// be written out. «x dot y colon eight zero» gives x.y:80.
std::optional<char> domain_symbol(std::string_view lowered) {
    if (lowered == "dot") {
        return '.';
    }
    if (lowered == "dash" || lowered == "hyphen") {
        return '-';
    }
    if (lowered == "slash") {
        return '/';
    }
    if (lowered == "colon") {
        return ':';
    }
    return std::nullopt;
}

// The character a domain word stands for: a single ASCII letter or digit, or a digit word.
std::optional<char> domain_character(std::string_view word, std::string_view lowered) {
    // The letter test comes first, so a spoken «o» stays a letter in a domain, while mail_name
    // asks for a digit first and writes 0.
    if (word.size() == 1 && is_alnum(word[0])) {
        return word[0];
    }
    return single_digit_char(lowered);
}

std::string domain_of_words(const std::vector<std::string_view>& words, std::size_t first) {
    std::string domain;
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string lowered = lower(words[i]);
        // Closes the domain at word i: that word and those after it are appended with single
        // spaces, so «gmail dot com is down» gives «gmail.com is down».
        const auto end_domain = [&] {
            const std::string rest = join_words(words, i, words.size());
            domain += domain.empty() ? rest : " " + rest;
        };
        if (is_stop_word(lowered)) {
            end_domain();
            break;
        }
        if (const auto symbol = domain_symbol(lowered)) {
            domain.push_back(*symbol);
            continue;
        }
        if (const auto character = domain_character(words[i], lowered)) {
            // A spelled letter joins the word after it: «g mail» gives gmail.
            if (is_letter(*character) && i + 1 < words.size()) {
                const std::string_view next = words[i + 1];
                if (next.size() >= 2 && all_letters(next) && !domain_symbol(lower(next))) {
                    domain.push_back(ascii_lower(*character));
                    domain += next;
                    ++i;
                    continue;
                }
            }
            domain.push_back(*character);
            continue;
        }
        if (words[i].size() >= 2 && all_letters(words[i])) {
            domain += words[i];
            continue;
        }
        end_domain();
        break;
    }
    return domain;
}

// The words before " at ", joined without spaces except after a word with a full stop
// («j.r. smith»); spoken digits and symbols become characters.
std::string mail_name(const std::vector<std::string_view>& words, std::size_t end) {
    std::string name;
    bool pendingSpace = false;
    // write leaves pendingSpace as it is; each branch below sets it for the next word. A symbol
    // clears it without writing a space, so «j.r. dash smith» gives j.r.-smith.
    const auto write = [&](std::string_view text) {
        if (pendingSpace) {
            name.push_back(' ');
        }
        name += text;
    };
    for (std::size_t i = 0; i < end; ++i) {
        const std::string_view word = words[i];
        const std::string lowered = lower(word);
        if (const auto digit = single_digit_char(lowered)) {
            write(std::string(1, *digit));
            pendingSpace = false;
        } else if (lowered == "dot") {
            name += i == 0 ? std::string(word) + " " : ".";
            pendingSpace = false;
        } else if (lowered == "dash" || lowered == "hyphen") {
            name.push_back('-');
            pendingSpace = false;
        } else if (lowered == "underscore") {
            name.push_back('_');
            pendingSpace = false;
        } else {
            write(word);
            pendingSpace = !is_one_code_point(word) && word.find('.') != std::string_view::npos;
        }
    }
    return name;
}

std::size_t word_count(std::string_view text) {
    return splitAtWhitespace(text).size();
}

} // namespace

std::string parse_domain_part_with_case(std::string_view text) {
    return domain_of_words(splitAtWhitespace(text), 0);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view typed = platform::trimmingWhitespace(span);
    const std::string lowered = lower(typed);
    const std::vector<std::string_view> words = splitAtWhitespace(typed);
    // Lower-casing keeps the words apart, so a word count in the lower-case text is one
    // in the typed text too.
    if (const std::size_t at = lowered.find(" at "); at != std::string::npos) {
        if (lowered.find(" dot ", at + 4) != std::string::npos) {
            const std::size_t nameWords = word_count(std::string_view(lowered).substr(0, at));
            // For «j o e at x dot y» the name is 3 words, so the domain starts at index 4, past
            // «at».
            return mail_name(words, nameWords) + "@" + domain_of_words(words, nameWords + 1);
        }
    }
    for (const SpokenPrefix& scheme : SCHEMES) {
        if (lowered.starts_with(scheme.spoken)) {
            return std::string(scheme.written) + domain_of_words(words, word_count(scheme.spoken));
        }
    }
    for (const SpokenPrefix& prefix : HOST_PREFIXES) {
        if (lowered.starts_with(prefix.spoken)) {
            return std::string(prefix.written) + domain_of_words(words, word_count(prefix.spoken));
        }
    }
    if (lowered.find(" dot ") != std::string::npos) {
        std::string domain = domain_of_words(words, 0);
        // A stop word may close the domain before its dot, as in «this is a dot com», where
        // nothing is converted; without a full stop the text is no domain.
        if (domain.find('.') != std::string::npos) {
            return domain;
        }
    }
    return std::nullopt;
}

} // namespace textnorm::itn::en::electronic
