/*
 * Provides the trimming, splitting and number reading that the converters build on. The trimming
 * and splitting functions return views into their argument, so the caller must keep that text
 * alive, while without and join return new strings. The integer readers share parse_unsigned,
 * which checks the digits and a limit, and report failure as an empty optional.
 */
#include "textnorm/src/tn/SpanText.h"

#include <limits>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Trimming.h"
#include "textnorm/src/text/Whitespace.h"

namespace textnorm::tn {

namespace {

// Nearly every character the converters see is ASCII; only the rest needs ICU.
bool is_white_space(char32_t c) {
    // The ASCII range runs from tab to carriage return and takes in line feed, vertical tab and
    // form feed.
    return c < 0x80 ? c == ' ' || (c >= 0x09 && c <= 0x0D) : platform::isWhitespace(c);
}

// Spans almost always start and end with one of these, and then need no scan at all.
bool is_visible_ascii(char c) {
    // Bytes of multi-byte characters fail this test whether char is signed or not, so such text
    // goes on to the full scan.
    return c > ' ' && c < 0x7F;
}

} // namespace

// index must be the start of a code point; from the middle of a sequence the decoder would see a
// stray continuation byte.
CodePointAt decode_at(std::string_view text, std::size_t index) {
    const platform::DecodedCodePoint decoded = platform::decodeUtf8(text.substr(index));
    return {decoded.value, decoded.length};
}

std::string_view trim(std::string_view text) {
    if (!text.empty() && is_visible_ascii(text.front()) && is_visible_ascii(text.back())) {
        return text;
    }
    return platform::trimmingWhitespace(text);
}

std::string_view trim_start(std::string_view text) {
    if (!text.empty() && is_visible_ascii(text.front())) {
        return text;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const CodePointAt decoded = decode_at(text, start);
        if (!is_white_space(decoded.value)) {
            break;
        }
        start += decoded.length;
    }
    return text.substr(start);
}

std::string_view trim_end(std::string_view text) {
    if (!text.empty() && is_visible_ascii(text.back())) {
        return text;
    }
    // end moves up to just past the latest visible code point, so inner white space is kept: "a b
    // " ends at 3. Text that is all white space leaves end at 0 and gives an empty view.
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CodePointAt decoded = decode_at(text, i);
        i += decoded.length;
        if (!is_white_space(decoded.value)) {
            end = i;
        }
    }
    return text.substr(0, end);
}

bool contains_white_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const CodePointAt decoded = decode_at(text, i);
        if (is_white_space(decoded.value)) {
            return true;
        }
        i += decoded.length;
    }
    return false;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    return splitAtWhitespace(text);
}

std::string without(std::string_view text, char removed) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != removed) {
            result.push_back(c);
        }
    }
    return result;
}

// Gives one piece more than there are separators, keeping empty ones: "1//2" gives "1", "" and
// "2", and empty text gives one empty piece. Callers may index the pieces on the strength of that
// count.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string join(const std::vector<std::string>& words, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            result.append(separator);
        }
        result.append(words[i]);
    }
    return result;
}

namespace {

template <typename Unsigned> std::optional<Unsigned> parse_unsigned(std::string_view digits, Unsigned limit) {
    if (!all_digits(digits)) {
        return std::nullopt;
    }
    Unsigned value = 0;
    for (char c : digits) {
        const auto digit = static_cast<Unsigned>(c - '0');
        // Tests before multiplying, so value cannot wrap. With the limit 4294967295 and value
        // 429496729, the digit 5 passes because (limit - 5) / 10 is 429496729, while 6 gives
        // 429496728 and is refused.
        if (value > (limit - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

constexpr auto int64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

} // namespace

std::optional<std::uint32_t> parse_u32(std::string_view digits) {
    return parse_unsigned<std::uint32_t>(digits, std::numeric_limits<std::uint32_t>::max());
}

std::optional<u128> parse_u128(std::string_view digits) {
    // Inverting zero sets all 128 bits, the largest u128, without relying on a numeric_limits
    // specialization for this extended type.
    return parse_unsigned<u128>(digits, ~u128{0});
}

std::optional<std::int64_t> parse_digits_i64(std::string_view digits) {
    // The limit is the signed maximum, so the cast below cannot change the value.
    const auto value = parse_unsigned<std::uint64_t>(digits, int64Max);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*value);
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The most negative value's magnitude is one more than the largest positive value.
    const auto magnitude = parse_unsigned<std::uint64_t>(text, int64Max + (negative ? 1 : 0));
    if (!magnitude) {
        return std::nullopt;
    }
    // Negating in unsigned arithmetic avoids signed overflow: for a magnitude of 2^63 the
    // subtraction gives 2^63 again, which converts to the smallest int64.
    return negative ? static_cast<std::int64_t>(0 - *magnitude) : static_cast<std::int64_t>(*magnitude);
}

} // namespace textnorm::tn
