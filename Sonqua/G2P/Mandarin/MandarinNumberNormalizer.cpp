/*
 * Turns numbers written in digits into Chinese words by running the text through an ordered table
 * of regular expressions, each paired with a function that builds the replacement from the match.
 * Years go to digitString, amounts and percentages to decimal, and months, days, clock parts,
 * fractions and plain integers through intToHanzi to cardinal. There the magnitude is cut into
 * groups of four digits, fourDigitChunk words one group and cardinalOfMagnitude adds its unit. The
 * table is built on the first call and constant afterwards.
 */
#include "Sonqua/G2P/Mandarin/MandarinNumberNormalizer.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/UnicodeProperties.h"

namespace sonqua {

namespace {

// 二 everywhere; 两 is never used.
constexpr std::array<std::string_view, 10> digitWords{"零", "一", "二", "三", "四",
                                                      "五", "六", "七", "八", "九"};
// Units of the four-digit groups, least significant first.
constexpr std::array<std::string_view, 4> groupUnits{"", "万", "亿", "兆"};

// Capture group `index` (0: the whole match); a group that took no part is empty.
std::string_view group(const platform::RegexMatch& match, std::size_t index) {
    if (index == 0) {
        return match.matched;
    }
    if (index > match.groups.size() || !match.groups[index - 1]) {
        return {};
    }
    return *match.groups[index - 1];
}

// An optional sign and ASCII digits only, within 64 bits.
std::optional<std::int64_t> parseInt64(std::string_view text) {
    // std::from_chars takes a minus sign but no plus, so the plus is removed here; without the
    // second test "+-5" would then parse as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must use up the whole text: "12a" stops early and is refused. A number beyond 64
    // bits sets the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Falls back to the text itself, so a run of digits too long for 64 bits or not in ASCII passes
// through unread. Leading zeros vanish in the parse: "05" reads 五.
std::string intToHanzi(std::string_view text) {
    const std::optional<std::int64_t> value = parseInt64(text);
    return value ? MandarinNumberNormalizer::cardinal(*value) : std::string(text);
}

void appendOnes(std::string& out, int ones) {
    if (ones > 0) {
        out += digitWords[ones];
    }
}

// After a hundreds digit (or 千 with hundreds): the tens, or 零 before lone ones.
void appendTensAfterHundreds(std::string& out, int tens, int ones) {
    // 250 gives 二百五十, 215 gives 二百一十五 with its 一 kept, 205 gives 二百零五, and 200 adds nothing.
    if (tens > 0) {
        out += digitWords[tens];
        out += "十";
        appendOnes(out, ones);
    } else if (ones > 0) {
        out += "零";
        out += digitWords[ones];
    }
}

// 10-19 read 十, 十一 … only when `isHighest`: inside a larger number they read 一十, 一十一 ….
std::string fourDigitChunk(int value, bool isHighest) {
    const int thousands = value / 1000;
    const int hundreds = value / 100 % 10;
    const int tens = value / 10 % 10;
    const int ones = value % 10;
    std::string out;
    if (value == 0) {
        return out;
    }
    if (value >= 1000) {
        out += digitWords[thousands];
        out += "千";
        if (hundreds > 0) {
            out += digitWords[hundreds];
            out += "百";
            appendTensAfterHundreds(out, tens, ones);
        } else if (tens > 0) {
            // No hundreds, so 零 marks the gap: 1015 reads 一千零一十五. One 零 is enough for two empty
            // places, as in 1005, 一千零五, below.
            out += "零";
            out += digitWords[tens];
            out += "十";
            appendOnes(out, ones);
        } else if (ones > 0) {
            out += "零";
            out += digitWords[ones];
        }
    } else if (hundreds > 0) {
        out += digitWords[hundreds];
        out += "百";
        appendTensAfterHundreds(out, tens, ones);
    } else if (tens == 0) {
        appendOnes(out, ones);
    } else {
        // 15 alone reads 十五, but in 10015 it is not the highest group and reads 一十五, giving
        // 一万零一十五.
        if (tens != 1 || !isHighest) {
            out += digitWords[tens];
        }
        out += "十";
        appendOnes(out, ones);
    }
    return out;
}

// The magnitude of the most negative value does not fit a signed 64-bit integer, so the reading
// works on the unsigned magnitude.
std::string cardinalOfMagnitude(std::uint64_t magnitude) {
    if (magnitude == 0) {
        return std::string(digitWords[0]);
    }
    std::vector<int> groups; // least significant first
    // Cuts off four digits at a time from the right: 123456789 gives 6789, 2345 and 1, so a
    // group's position is also its index in groupUnits.
    for (std::uint64_t rest = magnitude; rest > 0; rest /= 10000) {
        groups.push_back(static_cast<int>(rest % 10000));
    }
    // Four units cover sixteen digits. A larger magnitude has a fifth group with no unit to index,
    // so it is read digit by digit.
    if (groups.size() > groupUnits.size()) {
        return MandarinNumberNormalizer::digitString(std::to_string(magnitude));
    }
    std::string out;
    bool higherGroupWritten = false;
    for (std::size_t index = groups.size(); index-- > 0;) {
        const int value = groups[index];
        if (value == 0) {
            continue;
        }
        // A group under 1000 after a written one has a leading zero digit, voiced as 零: 100050000
        // splits into 1, 5 and 0 and reads 一亿零五万, the empty last group adding neither words nor
        // unit.
        if (higherGroupWritten && value < 1000) {
            out += "零";
        }
        out += fourDigitChunk(value, !higherGroupWritten);
        out += groupUnits[index];
        higherGroupWritten = true;
    }
    return out;
}

using Transform = std::string (*)(const platform::RegexMatch&);

struct Rewrite {
    platform::RegularExpression pattern;
    Transform transform;
};

std::string fullDate(const platform::RegexMatch& m) {
    return MandarinNumberNormalizer::digitString(group(m, 1)) + "年" + intToHanzi(group(m, 2)) + "月" +
           intToHanzi(group(m, 3)) + "日";
}

std::string yearAndMonth(const platform::RegexMatch& m) {
    return MandarinNumberNormalizer::digitString(group(m, 1)) + "年" + intToHanzi(group(m, 2)) + "月";
}

std::string year(const platform::RegexMatch& m) {
    return MandarinNumberNormalizer::digitString(group(m, 1)) + "年";
}

std::string timeWithSeconds(const platform::RegexMatch& m) {
    return intToHanzi(group(m, 1)) + "点" + intToHanzi(group(m, 2)) + "分" + intToHanzi(group(m, 3)) + "秒";
}

std::string timeOfDay(const platform::RegexMatch& m) {
    return intToHanzi(group(m, 1)) + "点" + intToHanzi(group(m, 2)) + "分";
}

// Group 1 leaves out the currency sign, and the unit goes after the amount: ¥3.50 reads 三点五元.
std::string yuan(const platform::RegexMatch& m) {
    return MandarinNumberNormalizer::decimal(group(m, 1)) + "元";
}

std::string dollars(const platform::RegexMatch& m) {
    return MandarinNumberNormalizer::decimal(group(m, 1)) + "美元";
}

std::string euros(const platform::RegexMatch& m) {
    return MandarinNumberNormalizer::decimal(group(m, 1)) + "欧元";
}

std::string pounds(const platform::RegexMatch& m) {
    return MandarinNumberNormalizer::decimal(group(m, 1)) + "英镑";
}

std::string percentage(const platform::RegexMatch& m) {
    return "百分之" + MandarinNumberNormalizer::decimal(group(m, 1));
}

// Denominator first: 3/4 reads 四分之三.
std::string fraction(const platform::RegexMatch& m) {
    return intToHanzi(group(m, 2)) + "分之" + intToHanzi(group(m, 1));
}

std::string decimalNumber(const platform::RegexMatch& m) {
    return MandarinNumberNormalizer::decimal(group(m, 0));
}

std::string integer(const platform::RegexMatch& m) {
    return intToHanzi(group(m, 0));
}

// In this order: a later pattern sees the output of the earlier ones, so dates and times are read
// before their parts could be taken for plain integers.
const std::vector<Rewrite>& rewrites() {
    static const std::vector<Rewrite> table = [] {
        std::vector<Rewrite> list;
        const auto add = [&list](std::string_view pattern, Transform transform) {
            list.push_back(Rewrite{platform::RegularExpression(pattern), transform});
        };
        add(R"((\d{4})年(\d{1,2})月(\d{1,2})[日号])", fullDate);
        add(R"((\d{4})年(\d{1,2})月)", yearAndMonth);
        // The \b refuses a day that runs on into more digits, as in 2024-03-056. This runs before
        // the fraction pattern, which would take 2024/3 out of 2024/3/5.
        add(R"((\d{4})[-/](\d{1,2})[-/](\d{1,2})\b)", fullDate);
        add(R"((\d{4})年)", year);
        // Tried before the shorter form, which would take 12:30 out of 12:30:45 and leave ":45"
        // behind.
        add(R"((\d{1,2}):(\d{2}):(\d{2}))", timeWithSeconds);
        add(R"((\d{1,2}):(\d{2}))", timeOfDay);
        add(R"([\u00A5\uFFE5](\d+(?:\.\d+)?))", yuan);
        add(R"(\$(\d+(?:\.\d+)?))", dollars);
        add(R"(\u20AC(\d+(?:\.\d+)?))", euros);
        add(R"(\u00A3(\d+(?:\.\d+)?))", pounds);
        add(R"((\d+(?:\.\d+)?)%)", percentage);
        add(R"((\d+)/(\d+))", fraction);
        // Runs before the integer pattern, which would otherwise read 3.14 as two integers around
        // a point, 三.十四.
        add(R"(\d+\.\d+)", decimalNumber);
        add(R"(\d+)", integer);
        return list;
    }();
    return table;
}

} // namespace

std::string MandarinNumberNormalizer::normalize(std::string_view text) {
    std::string result(text);
    for (const Rewrite& rewrite : rewrites()) {
        result = rewrite.pattern.replacingMatches(result, rewrite.transform);
    }
    return result;
}

std::string MandarinNumberNormalizer::cardinal(std::int64_t value) {
    // -12 converts to 2^64 - 12, whose complement plus one is 12.
    if (value < 0) {
        // Two's complement: the magnitude of every negative value, the most negative included.
        return "负" + cardinalOfMagnitude(~static_cast<std::uint64_t>(value) + 1);
    }
    return cardinalOfMagnitude(static_cast<std::uint64_t>(value));
}

std::string MandarinNumberNormalizer::decimal(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view integerPart = text.substr(0, point);
    // An integer part of 25 digits, or one in full-width digits, cannot be parsed and is read
    // digit by digit.
    const std::optional<std::int64_t> integerValue = parseInt64(integerPart);
    std::string reading = integerValue ? cardinal(*integerValue) : digitString(integerPart);
    if (point == std::string_view::npos) {
        return reading;
    }
    std::string_view fractionPart = text.substr(point + 1);
    // "500" reads 5 and "00" reads 0. A trailing zero is one byte, so with two bytes or more a
    // character stands before it.
    while (fractionPart.size() >= 2 && fractionPart.back() == '0') {
        fractionPart.remove_suffix(1);
    }
    // 3.00 shrinks to a fraction of "0" and reads 三; 3.50 reads 三点五, and 3.05 keeps its zero,
    // 三点零五.
    if (fractionPart.empty() || fractionPart == "0") {
        return reading;
    }
    return reading + "点" + digitString(fractionPart);
}

std::string MandarinNumberNormalizer::digitString(std::string_view text) {
    std::string out;
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view character = text.substr(begin, end - begin);
        if (character == "-") {
            out += "负";
            return true;
        }
        if (character == ".") {
            out += "点";
            return true;
        }
        // A whole-number value belongs to a character of one code point only.
        const platform::DecodedCodePoint decoded = platform::decodeUtf8(character);
        if (!decoded.wellFormed || decoded.length != character.size()) {
            return true;
        }
        const std::optional<double> value = platform::numericValue(decoded.value);
        // The range is tested before the conversions to int, which keeps them defined and the
        // index within digitWords; comparing with the truncated value refuses fractions such as ½,
        // worth 0.5.
        if (value && *value >= 0 && *value <= 9 && *value == static_cast<double>(static_cast<int>(*value))) {
            out += digitWords[static_cast<int>(*value)];
        }
        return true;
    });
    return out;
}

} // namespace sonqua
