/*
 * Tries two shapes in turn: single letters followed by one number word, joined without spaces, and
 * a number with one punctuation mark at its end. A span that fits neither gives none.
 */
#include "textnorm/src/itn/en/Word.h"

#include <algorithm>
#include <vector>

#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"

namespace textnorm::itn::en::word {

namespace {

// Bytes of multi-byte UTF-8 characters fall outside these ranges, so parse never cuts such a
// character when it drops the last byte.
bool is_ascii_punctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool is_single_letter(std::string_view word) {
    return word.size() == 1 && is_letter(word[0]);
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::vector<std::string_view> words = splitAtWhitespace(span);
    // The size test comes first because end() - 1 needs a non-empty list; it also demands at least
    // one letter.
    if (words.size() >= 2 && std::all_of(words.begin(), words.end() - 1, is_single_letter)) {
        if (const auto number = cardinal::words_to_number(words.back())) {
            std::string written;
            for (std::size_t i = 0; i + 1 < words.size(); ++i) {
                written += words[i];
            }
            return written + to_decimal(*number);
        }
    }
    if (span.size() > 1 && is_ascii_punctuation(span.back())) {
        if (auto number =
                cardinal::parse_with_reading(span.substr(0, span.size() - 1), cardinal::words_to_number)) {
            return *number + span.back();
        }
    }
    return std::nullopt;
}

} // namespace textnorm::itn::en::word
