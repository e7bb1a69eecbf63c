/*
 * Turns a spoken span of digits, letters and number words into a written number or code. parse
 * lower-cases the span and picks a route by what it contains: a dotted number, a social security
 * number, a spelled code, then a plain phone number. The first two are final once their mark is
 * found, so a refusal there is the answer, while a refused code still goes on to the phone
 * reading. The social security and phone routes share one digit reader, which refuses the text
 * when it meets a word it cannot read.
 */
#include "textnorm/src/itn/en/Telephone.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::telephone {

namespace {

// Kept in lower case, because should_uppercase_abbrev compares whole strings and CodeWriter passes
// it lower-case letters.
constexpr std::array<std::string_view, 8> ABBREVIATIONS{"rx",  "rtx", "gtx", "amd",
                                                        "cpu", "gpu", "usb", "hdmi"};

std::optional<std::string> read_number(std::string_view words) {
    const auto value = cardinal::words_to_number(words);
    if (!value) {
        return std::nullopt;
    }
    return to_decimal(*value);
}

// Joined by one space, the two words are read as a single number, so «twenty» and «one» give 21.
std::optional<int128> read_pair(std::string_view first, std::string_view second) {
    return cardinal::words_to_number(std::string(first) + " " + std::string(second));
}

// The digits of the word after "double", written twice: «double five» 55, «double twenty»
// 2020.
std::optional<std::string> doubled(std::string_view word) {
    if (const auto digit = single_digit_char(word)) {
        return std::string(2, *digit);
    }
    if (const auto number = read_number(word)) {
        return *number + *number;
    }
    return std::nullopt;
}

// One such word is enough for parse to try the phone reading. Scale words are not listed here;
// parse rejects them separately.
bool is_phone_word(std::string_view word) {
    return single_digit_char(word) || word == "double" || word == "triple" || is_teen_word(word) ||
           is_tens_word(word);
}

// Narrower than is_phone_word: «double» and «triple» do not count, since alphanumeric_code has no
// step that repeats digits.
bool is_number_word(std::string_view word) {
    return single_digit_char(word) || is_teen_word(word) || is_tens_word(word);
}

// One letter a to z; "o" is a digit word here.
std::optional<char> letter_word(std::string_view word) {
    // Expects lower case. Leaving out «o» keeps a spoken zero, as in «five o five», from turning a
    // phone number into a code.
    if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'z' && word[0] != 'o') {
        return word[0];
    }
    return std::nullopt;
}

// Groups by length alone: 15551234567 becomes 1 555-123-4567. From 12 digits on, the third group
// takes what the fixed groups of 3, 4 and 4 leave, one digit for 12 and two for 13, so no digit is
// dropped. Other lengths above three split once after the third digit: 12345 becomes 123-45.
std::string group_digits(std::string_view d) {
    const std::size_t n = d.size();
    const auto part = [&](std::size_t from, std::size_t to) {
        return std::string(d.substr(from, to - from));
    };
    switch (n) {
    case 0:
    case 1:
    case 2:
    case 3:
        return std::string(d);
    case 7:
        return part(0, 3) + "-" + part(3, 7);
    case 10:
        return part(0, 3) + "-" + part(3, 6) + "-" + part(6, 10);
    case 11:
        return part(0, 1) + " " + part(1, 4) + "-" + part(4, 7) + "-" + part(7, 11);
    default:
        if (n >= 12) {
            return part(0, 3) + " " + part(3, 7) + " " + part(7, n - 4) + " " + part(n - 4, n);
        }
        return part(0, 3) + "-" + part(3, n);
    }
}

// «one nine two dot one six eight dot one dot one» gives 192.168.1.1.
std::optional<std::string> dotted(std::string_view lowered) {
    std::string written;
    bool first = true;
    for (std::string_view part : split_at(lowered, " dot ")) {
        const std::vector<std::string_view> tokens = splitAtWhitespace(part);
        std::string digits;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const bool hasNext = i + 1 < tokens.size();
            if (tokens[i] == "double" && hasNext) {
                if (const auto twice = doubled(tokens[i + 1])) {
                    digits += *twice;
                    ++i;
                    continue;
                }
            }
            // Digit words go before pairs so that «one six eight» stays 168; the cardinal reading
            // could add neighbours together.
            if (const auto digit = single_digit_char(tokens[i])) {
                digits.push_back(*digit);
                continue;
            }
            if (hasNext) {
                // Takes «twenty five» as 25 and steps over the second word; word by word it would
                // be written 205.
                if (const auto pair = read_pair(tokens[i], tokens[i + 1])) {
                    digits += to_decimal(*pair);
                    ++i;
                    continue;
                }
            }
            // A word that is no number would be lost from the address.
            const auto number = read_number(tokens[i]);
            if (!number) {
                return std::nullopt;
            }
            digits += *number;
        }
        // A stretch between dots that holds no words refuses the whole number.
        if (digits.empty()) {
            return std::nullopt;
        }
        if (!first) {
            written.push_back('.');
        }
        written += digits;
        first = false;
    }
    return written;
}

// «my SSN is one two three ...» gives my SSN is 123-45-6789.
std::optional<std::string> social_security_number(std::string_view typed, std::string_view lowered) {
    // Relies on parse having found «ssn» already, so the position is not tested here.
    const std::size_t at = lowered.find("ssn");
    std::string_view rest = platform::trimmingWhitespace(lowered.substr(at + 3));
    // «is» may be left out in speech and is written back either way. It is taken off first because
    // it is no digit word.
    if (rest.starts_with("is ")) {
        rest.remove_prefix(3);
    }
    const auto digits = parse_digit_sequence_with_double(rest);
    // Fewer than nine digits cannot fill the groups of 3, 2 and 4 cut out below.
    if (!digits || digits->size() < 9) {
        return std::nullopt;
    }
    const std::string_view d = *digits;
    const std::string_view before = platform::trimmingWhitespace(lowered.substr(0, at));
    std::string written;
    if (!before.empty()) {
        written = std::string(before) + " ";
    }
    // Copied from the typed text, so the capitals of «SSN» survive the lower-casing.
    written += std::string(typed_slice(typed, lowered, at, 3)) + " is ";
    written +=
        std::string(d.substr(0, 3)) + "-" + std::string(d.substr(3, 2)) + "-" + std::string(d.substr(5, 4));
    return written;
}

// Spelled letters and number words of a product or flight code: «r t x forty ninety»
// gives RTX 4090, «one a two b» 1a2b.
class CodeWriter {
public:
    // allCode holds for the whole code, so it has to be worked out from the full token list before
    // the first token is added.
    explicit CodeWriter(bool allCode) : allCode_(allCode) {}

    // Letters wait in group_ until something ends the group, because only the complete group can
    // be looked up as an abbreviation.
    void add_letter(char letter) { group_.push_back(letter); }

    // The waiting letters go out first, while afterNumber_ still tells what stood before them.
    // Setting it earlier would write RTX4090 for «r t x forty ninety».
    void add_number(std::string_view digits) {
        flush_group();
        output_ += digits;
        afterNumber_ = true;
    }

    // Takes the word as typed, so its capitals stay. Clearing afterNumber_ makes flush_group treat
    // a following letter group as separate.
    void add_word(std::string_view typedWord) {
        flush_group();
        space_before();
        output_ += typedWord;
        afterNumber_ = false;
    }

    // Letters and numbers run together when the whole code is letters and numbers, or
    // when the letters follow a number; otherwise the letter group stands as a word.
    void flush_group() {
        if (group_.empty()) {
            return;
        }
        const bool spaced = !allCode_ && !afterNumber_;
        if (spaced) {
            space_before();
        }
        output_ += letters();
        // A lone «x» gets no space after it, so «x five» becomes x5, while «b five» becomes b 5.
        if (spaced && group_ != "x") {
            output_.push_back(' ');
        }
        group_.clear();
    }

    // Moves the text out, so this has to be the last call on a writer.
    std::string finish() {
        output_ += letters();
        group_.clear();
        return std::move(output_);
    }

private:
    // Adds nothing at the start or after an existing space, so neighbouring pieces are parted by a
    // single space.
    void space_before() {
        if (!output_.empty() && output_.back() != ' ') {
            output_.push_back(' ');
        }
    }

    std::string letters() const { return should_uppercase_abbrev(group_) ? ascii_upper(group_) : group_; }

    bool allCode_;
    // Tells whether the last number or word added was a number.
    bool afterNumber_ = false;
    std::string output_;
    std::string group_;
};

// The digits of a number word pair, or none when the pair is no code number.
std::optional<std::string> code_pair(std::string_view first, std::string_view second) {
    // Two tens words put the first one's leading digit in the thousands: 40 / 10 * 1000 + 90. A
    // teen word counts hundreds: 10 * 100 + 80.
    const auto firstTens = tens_value(first);
    const auto secondTens = tens_value(second);
    if (firstTens && secondTens) {
        // «forty ninety» gives 4090.
        return to_decimal(*firstTens / 10 * 1000 + *secondTens);
    }
    if (is_teen_word(first) && secondTens) {
        // «ten eighty» gives 1080.
        return to_decimal(*ones_value(first) * 100 + *secondTens);
    }
    if (firstTens) {
        const auto pair = read_pair(first, second);
        // «twenty five» gives 25, which is above 20. A pair worth no more than its first word is
        // refused, so a second word that adds nothing is not swallowed.
        if (pair && *pair > *firstTens) {
            return to_decimal(*pair);
        }
    }
    return std::nullopt;
}

std::optional<std::string> alphanumeric_code(std::string_view typed) {
    const std::vector<std::string_view> typedTokens = splitAtWhitespace(typed);
    if (typedTokens.size() < 2) {
        return std::nullopt;
    }
    // Stays in step with typedTokens, index for index, so a word that is neither letter nor number
    // can be written as typed.
    std::vector<std::string> tokens;
    tokens.reserve(typedTokens.size());
    for (std::string_view token : typedTokens) {
        tokens.push_back(lower(token));
    }
    const auto isLetter = [](const std::string& token) { return letter_word(token).has_value(); };
    const auto isNumber = [](const std::string& token) { return is_number_word(token); };
    // Both a letter and a number word are required; digits alone are left to the phone reading.
    if (std::none_of(tokens.begin(), tokens.end(), isLetter) ||
        std::none_of(tokens.begin(), tokens.end(), isNumber)) {
        return std::nullopt;
    }
    // A digit word must come first as well, so «one a two b» runs together as 1a2b, but «b five»
    // does not.
    const bool allCode = single_digit_char(tokens.front()) &&
                         std::all_of(tokens.begin(), tokens.end(), [&](const std::string& token) {
                             return isLetter(token) || isNumber(token);
                         });
    CodeWriter writer(allCode);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (const auto letter = letter_word(tokens[i])) {
            writer.add_letter(*letter);
            continue;
        }
        // Pairs come before single words, or «twenty five» would be written 205. The extra step of
        // i skips the second word.
        if (i + 1 < tokens.size()) {
            if (const auto pair = code_pair(tokens[i], tokens[i + 1])) {
                writer.add_number(*pair);
                ++i;
                continue;
            }
        }
        if (const auto digit = single_digit_char(tokens[i])) {
            writer.add_number(std::string(1, *digit));
            continue;
        }
        const auto value = cardinal::words_to_number(tokens[i]);
        // Digit words were handled above, so only two-digit values count here; a word with any
        // other value, or none, stays as typed.
        if (value && *value >= 10 && *value <= 99) {
            writer.add_number(to_decimal(*value));
            continue;
        }
        writer.add_word(typedTokens[i]);
    }
    std::string written = writer.finish();
    // An unchanged text counts as no code, so parse goes on to the phone reading.
    if (written.empty() || written == typed) {
        return std::nullopt;
    }
    return written;
}

} // namespace

bool should_uppercase_abbrev(std::string_view letters) {
    return std::find(ABBREVIATIONS.begin(), ABBREVIATIONS.end(), letters) != ABBREVIATIONS.end();
}

// Builds text, not a number, so leading zeros are kept. «five double two twenty one» adds 5, then
// 22, then 21 and gives 52221.
std::optional<std::string> parse_digit_sequence_with_double(std::string_view text) {
    const std::vector<std::string_view> tokens = splitAtWhitespace(text);
    std::string digits;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool hasNext = i + 1 < tokens.size();
        if (hasNext && tokens[i] == "double") {
            if (const auto twice = doubled(tokens[i + 1])) {
                digits += *twice;
                ++i;
                continue;
            }
        }
        if (hasNext && tokens[i] == "triple") {
            // Unlike «double», «triple» repeats digit words only: «triple five» is 555. Before any
            // other word, «triple» itself goes through the readings below.
            if (const auto digit = single_digit_char(tokens[i + 1])) {
                digits.append(3, *digit);
                ++i;
                continue;
            }
        }
        // Tested before pairs, because the cardinal reading adds neighbours: «five ten» is 510
        // here, not 15.
        if (const auto digit = single_digit_char(tokens[i])) {
            digits.push_back(*digit);
            continue;
        }
        if (const auto value = cardinal::words_to_number(tokens[i])) {
            // «twenty one» is one number, not 20 and 1.
            if (hasNext) {
                const auto pair = read_pair(tokens[i], tokens[i + 1]);
                // An equal value means the second word added nothing, so it is left for its own
                // turn and can still give a digit.
                if (pair && *pair != *value) {
                    digits += to_decimal(*pair);
                    ++i;
                    continue;
                }
            }
            digits += to_decimal(*value);
            continue;
        }
        // A word that is no number would be lost from the written digits («eleven zebra
        // eleven» is no 1111), so the words are no digit sequence.
        return std::nullopt;
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    return digits;
}

std::optional<std::string> parse_phone_number(std::string_view text) {
    bool plus = false;
    std::string code;
    std::string digitText(text);
    if (text.starts_with("plus ")) {
        plus = true;
        const std::vector<std::string_view> tokens = splitAtWhitespace(text.substr(5));
        std::size_t used = 0;
        if (tokens.size() >= 2 && is_tens_word(tokens[0])) {
            const auto value = read_pair(tokens[0], tokens[1]);
            // «plus forty four» uses both words for the code 44.
            if (value && *value >= 10 && *value <= 999) {
                code = to_decimal(*value);
                used = 2;
            }
        }
        if (used == 0 && !tokens.empty()) {
            if (const auto digit = single_digit_char(tokens[0])) {
                code.push_back(*digit);
                used = 1;
                // A second digit word joins the code, so «plus four four» gives +44 just as «plus
                // forty four» does.
                if (tokens.size() >= 2) {
                    if (const auto second = single_digit_char(tokens[1])) {
                        code.push_back(*second);
                        used = 2;
                    }
                }
            } else if (const auto tens = tens_value(tokens[0])) {
                code = to_decimal(*tens);
                used = 1;
            }
        }
        // The digits are the words after the code; the code's own words are not read
        // a second time.
        if (used > 0) {
            digitText = join_words(tokens, used, tokens.size());
        }
    }
    const auto digits = parse_digit_sequence_with_double(digitText);
    // Without «plus», one or two digits are too few. A country code with nothing after it is
    // refused as well, because an empty text is no digit sequence.
    if (!digits || (!plus && digits->size() < 3)) {
        return std::nullopt;
    }
    std::string grouped = group_digits(*digits);
    // «plus forty four two zero seven one two three» has code 44 and digits 207123, written +44
    // 207-123.
    if (!code.empty()) {
        return "+" + code + " " + grouped;
    }
    return grouped;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view typed = platform::trimmingWhitespace(span);
    const std::string lowered = lower(typed);
    // Commas and "point" belong to lists and decimal numbers.
    if (lowered.find(',') != std::string::npos || lowered.find(" point ") != std::string::npos) {
        return std::nullopt;
    }
    // The spaces are part of the match, so a «dot» at either end of the span does not choose this
    // route.
    if (lowered.find(" dot ") != std::string::npos) {
        return dotted(lowered);
    }
    if (lowered.find("ssn") != std::string::npos) {
        return social_security_number(typed, lowered);
    }
    // Gets the typed text, because words kept inside a code keep their capitals and the test for
    // an unchanged result compares with the typing.
    if (auto code = alphanumeric_code(typed)) {
        return code;
    }
    const std::vector<std::string_view> tokens = splitAtWhitespace(lowered);
    const bool anyPhoneWord = std::any_of(tokens.begin(), tokens.end(), is_phone_word);
    const bool anyScaleWord = std::any_of(
        tokens.begin(), tokens.end(), [](std::string_view token) { return scale_value(token).has_value(); });
    // A scale word such as «hundred» marks a quantity, not a row of digits. A lone «five» passes
    // here but fails the three-digit minimum in parse_phone_number.
    if (!anyPhoneWord || anyScaleWord) {
        return std::nullopt;
    }
    return parse_phone_number(lowered);
}

} // namespace textnorm::itn::en::telephone
