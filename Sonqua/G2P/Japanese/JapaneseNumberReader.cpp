/*
 * Reads a run of digits as a Japanese numeral by splitting it at its place values and joining kana
 * from one constant table. hiragana cleans the input and hands it to convert, which picks a helper
 * by digit count, and the helpers for longer numbers call the shorter ones on slices. Readings
 * whose sounds change have table keys of their own instead of being assembled from parts. The
 * helpers do little checking and count on their callers for the right number of digits and, in
 * places, for a non-zero first digit.
 */
#include "Sonqua/G2P/Japanese/JapaneseNumberReader.h"

#include <string>
#include <unordered_map>

#include "Platform/Text/Graphemes.h"

namespace sonqua {

namespace {

using Digits = JapaneseNumberReader::Digits;

// The reading of a digit string, or nothing for one that is no key. "01000" is the thousand inside a
// larger number.
std::string reading(std::string_view key) {
    // Keys and values are views of string literals, so the table owns no text. A key that is
    // absent yields an empty string and simply adds nothing to a joined reading.
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {".", "てん"},         {"0", "ゼロ"},         {"1", "いち"},         {"2", "に"},
        {"3", "さん"},         {"4", "よん"},         {"5", "ご"},           {"6", "ろく"},
        {"7", "なな"},         {"8", "はち"},         {"9", "きゅう"},       {"10", "じゅう"},
        {"100", "ひゃく"},     {"1000", "せん"},      {"10000", "まん"},     {"100000000", "おく"},
        {"300", "さんびゃく"}, {"600", "ろっぴゃく"}, {"800", "はっぴゃく"}, {"3000", "さんぜん"},
        {"8000", "はっせん"},  {"01000", "いっせん"},
    };
    const auto found = table.find(key);
    return found == table.end() ? std::string() : std::string(found->second);
}

// The range is not checked: from + count must not exceed the number of digits.
Digits slice(const Digits& digits, std::size_t from, std::size_t count) {
    return Digits(digits.begin() + static_cast<std::ptrdiff_t>(from),
                  digits.begin() + static_cast<std::ptrdiff_t>(from + count));
}

bool allZero(const Digits& digits) {
    for (const std::string& digit : digits) {
        if (digit != "0") {
            return false;
        }
    }
    return true;
}

} // namespace

std::string JapaneseNumberReader::hiragana(std::string_view text) {
    Digits digits;
    for (std::string& character : platform::graphemes(text)) {
        if (character != ",") {
            digits.push_back(std::move(character));
        }
    }
    if (digits.empty()) {
        return {};
    }
    // Counted after the commas are gone but before leading zeros are, so ten characters such as
    // 0000000123 are spelled out with every zero. Nine digits are the most longNumber can split.
    if (digits.size() > 9) {
        std::string spelled;
        for (const std::string& digit : digits) {
            spelled += reading(digit);
        }
        return spelled;
    }
    std::size_t leadingZeros = 0;
    // The last digit is kept even when it is 0, so 000 reads ゼロ while 007 reads なな.
    while (digits.size() - leadingZeros > 1 && digits[leadingZeros] == "0") {
        ++leadingZeros;
    }
    std::string result = convert(slice(digits, leadingZeros, digits.size() - leadingZeros));
    std::erase(result, ' ');
    return result;
}

std::string JapaneseNumberReader::convert(const Digits& digits) {
    switch (digits.size()) {
    case 1:
        return reading(digits[0]);
    case 2:
        return two(digits);
    case 3:
        return three(digits);
    case 4:
        return four(digits, true);
    default:
        return digits.size() <= 9 ? longNumber(digits) : std::string();
    }
}

// A 1 in the tens place is not spoken: 15 is じゅうご but 25 is にじゅうご. The pair 05 reads ご, but 00
// would read ゼロ, so the other helpers call this only when one of the digits is not 0.
std::string JapaneseNumberReader::two(const Digits& digits) {
    const std::string& tens = digits[0];
    const std::string& ones = digits[1];
    if (tens == "0") {
        return reading(ones);
    }
    if (tens == "1") {
        return reading("10") + (ones == "0" ? std::string() : reading(ones));
    }
    if (ones == "0") {
        return reading(tens) + reading("10");
    }
    return reading(tens) + reading("10") + reading(ones);
}

// The first digit must not be 0, or it would be read as ゼロひゃく. hiragana strips leading zeros and
// four calls this only with a non-zero hundreds digit. 305 becomes さんびゃくご.
std::string JapaneseNumberReader::three(const Digits& digits) {
    const std::string& hundreds = digits[0];
    std::string result;
    if (hundreds == "1") {
        result = reading("100");
    } else if (hundreds == "3" || hundreds == "6" || hundreds == "8") {
        result = reading(hundreds + "00");
    } else {
        result = reading(hundreds) + reading("100");
    }
    if (digits[1] != "0") {
        result += two(slice(digits, 1, 2));
    } else if (digits[2] != "0") {
        result += reading(digits[2]);
    }
    return result;
}

// Leading zeros are normal here, since the lower half of a longer number may be 0005, which reads
// ご. 0000 reads as nothing, so 10000 ends after まん.
std::string JapaneseNumberReader::four(const Digits& digits, bool standalone) {
    std::size_t leadingZeros = 0;
    while (leadingZeros < digits.size() && digits[leadingZeros] == "0") {
        ++leadingZeros;
    }
    const Digits rest = slice(digits, leadingZeros, digits.size() - leadingZeros);
    switch (rest.size()) {
    case 0:
        return {};
    case 1:
        return reading(rest[0]);
    case 2:
        return two(rest);
    case 3:
        return three(rest);
    default:
        break;
    }
    const std::string& thousands = rest[0];
    std::string result;
    if (thousands == "1") {
        result = reading(standalone ? "1000" : "01000");
    } else if (thousands == "3" || thousands == "8") {
        result = reading(thousands + "000");
    } else {
        result = reading(thousands) + reading("1000");
    }
    if (allZero(slice(rest, 1, 3))) {
        return result;
    }
    // With no hundreds the last two digits are read directly, because three would say the zero:
    // 1050 is せんごじゅう and 1005 is せんご.
    if (rest[1] == "0") {
        return result + two(slice(rest, 2, 2));
    }
    return result + three(slice(rest, 1, 3));
}

// Splits off the last four digits and reads what stands before them as a count of まん. 123456
// becomes 12 and 3456: じゅうにまん, then さんぜんよんひゃくごじゅうろく.
std::string JapaneseNumberReader::longNumber(const Digits& digits) {
    if (digits.size() < 5 || digits.size() > 9) {
        return {};
    }
    const std::size_t upperCount = digits.size() - 4;
    const Digits upper = slice(digits, 0, upperCount);
    std::string result;
    switch (upperCount) {
    case 1:
        result = reading(upper[0]) + reading("10000");
        break;
    case 2:
        result = two(upper) + reading("10000");
        break;
    case 3:
        result = three(upper) + reading("10000");
        break;
    case 4:
        result = four(upper, false) + reading("10000");
        break;
    default: {
        const Digits myriads = slice(upper, 1, 4);
        result = reading(upper[0]) + reading("100000000") + four(myriads, false);
        // Four zeros leave no まん to say: 100000000 is just いちおく, while 100010000 is いちおくいちまん.
        if (!allZero(myriads)) {
            result += reading("10000");
        }
        break;
    }
    }
    return result + four(slice(digits, upperCount, 4), false);
}

} // namespace sonqua
