/*
 * Checks the English text normalizer against fixed pairs of input and output, from whole texts
 * down to the number-word helpers and the regular-expression replacement. The table tests go
 * through one helper that compares the result of normalize() exactly, so leading, trailing and
 * doubled spaces count. The later tests call cardinalWords, ordinalize, ordinalWords and replace
 * directly, without the passes that normalize() runs around them. The tests share no state and can
 * run in any order.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Text/RegularExpression.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsEnglishNormalizer.h"

namespace sonqua {
namespace {

struct LuxTtsNormalizerCase {
    std::string_view input;
    std::string_view expected;
};

// EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after a mismatch. The input goes
// into the message because every row fails at the same source line.
void expectLuxTtsNormalized(std::initializer_list<LuxTtsNormalizerCase> cases) {
    for (const LuxTtsNormalizerCase& item : cases) {
        EXPECT_EQ(LuxTtsEnglishNormalizer::normalize(item.input), item.expected)
            << "input: «" << item.input << "»";
    }
}

TEST(LuxTtsEnglishNormalizer, ReadsMoneyFractionsYearsOrdinalsAndPercentagesWithTheirSpaces) {
    // The doubled spaces come from passes working on each other's output: "$1" becomes " 1 dollar
    // ", then the number pass turns "1" into " one ", which gives "  one  dollar ". "$0" is put
    // into words at once and so keeps single spaces. Digits after a point are read as a whole
    // number: "$.5" is five cents, and "3.14" ends in "fourteen". Four-digit numbers such as 1905
    // and 2010 are read as years, while 3000 is a plain cardinal.
    expectLuxTtsNormalized({
        {"£1,000", " one thousand  pounds"},
        {"$1", "  one  dollar "},
        {"$2", "  two  dollars "},
        {"$0.99", "  ninety-nine  cents "},
        {"$.5", "  five  cents "},
        {"$1.5", "  one  dollar,  five  cents "},
        {"$0", " zero dollars "},
        // Three parts are read as they stand, and the decimal pass then takes the first two.
        {"$1.2.3", "  one  point  two . three  dollars "},
        {"1/2", " one half "},
        {"3/4", " three quarters "},
        {"1/3", " one third "},
        {"3/5", " three fifth "},
        {"5/0", " five zeroth "},
        {"1000", " one thousand "},
        {"2000", " two thousand "},
        {"2005", " two thousand five "},
        {"2010", " twenty ten "},
        {"1500", " fifteen hundred "},
        {"1905", " nineteen oh five "},
        {"1984", " nineteen eighty-four "},
        {"2100", " twenty-one hundred "},
        {"3000", " three thousand "},
        {"21st", " twenty-first "},
        {"112th", " one hundred twelfth "},
        // The ordinal suffix is case-sensitive, and "ST" with a digit before it is no abbreviation.
        {"1ST", " one ST"},
        {"50%", " fifty  percent"},
        {"2.5%", " two  point  five  percent"},
        {"3.14", " three  point  fourteen "},
        {"1,000,001", " one million, one "},
        // More digits than 64 bits hold read as zero.
        {"123456789012345678901", " zero "},
    });
}

TEST(LuxTtsEnglishNormalizer, ExpandsAbbreviationsAtWordBoundariesAndKeepsTheirPeriods) {
    // The period stays behind the expansion, so "Dr." gives "doctor." and "etc." gives "et
    // cetera.". "first street" holds "st" twice inside words and must come out unchanged.
    expectLuxTtsNormalized({
        {"Dr. Lee", "doctor. Lee"},
        {"ST", "saint"},
        {"1st", " first "},
        {"Mrs. Smith and Mr. Jones", "misess. Smith and mister. Jones"},
        {"BTW, apples etc.", "by the way, apples et cetera."},
        {"first street", "first street"},
    });
}

TEST(LuxTtsEnglishNormalizer, MapsWideAndTypographicPunctuationToAsciiAndOneEllipsis) {
    // Three middle dots, three katakana middle dots, three periods and the single midline ellipsis
    // all end as one U+2026. Curly quotes become their ASCII forms, and the ideographic comma
    // becomes an ordinary one.
    expectLuxTtsNormalized({
        {"", ""},
        {"plain text, nothing to do", "plain text, nothing to do"},
        {"你好，世界。好！吗？是；对：一、二", "你好,世界.好!吗?是;对:一,二"},
        {"\u2018It\u2019s\u2019 \u201Cquoted\u201D", "'It's' \"quoted\""},
        {"wait... a\u00B7\u00B7\u00B7b\u30FB\u30FB\u30FBc\u22EFd", "wait\u2026 a\u2026b\u2026c\u2026d"},
    });
}

TEST(LuxTtsEnglishNormalizer, CardinalWordsGroupScalesWithCommasAndNoAnd) {
    // Trillion is the largest scale, so whatever lies above it is worded as a count of trillions:
    // 2,000,000,000,000,000 is "two thousand trillion". The smallest 64-bit value has no positive
    // counterpart in that type, so simply negating it would overflow.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "zero"},
        {19, "nineteen"},
        {42, "forty-two"},
        {90, "ninety"},
        {105, "one hundred five"},
        {1'000'001, "one million, one"},
        {1'234'567, "one million, two hundred thirty-four thousand, five hundred sixty-seven"},
        {2'000'000'000'000'000, "two thousand trillion"},
        {-7, "minus seven"},
        // Beyond the number passes' reach, but still words rather than an overflow.
        {std::numeric_limits<std::int64_t>::min(), "minus nine million, two hundred twenty-three thousand, "
                                                   "three hundred seventy-two trillion, thirty-six "
                                                   "billion, eight hundred fifty-four million, seven hundred "
                                                   "seventy-five thousand, eight hundred eight"},
    };
    for (const auto& [value, words] : cases) {
        EXPECT_EQ(LuxTtsEnglishNormalizer::cardinalWords(value), words) << value;
    }
}

TEST(LuxTtsEnglishNormalizer, OrdinalsChangeOnlyTheLastWord) {
    // The last word starts after the last space or hyphen, as in "twenty-one" to "twenty-first".
    // "twelve" and "twenty" show that the ending is not always a plain "th".
    const std::vector<std::pair<std::string_view, std::string_view>> ordinalized{
        {"one million, two", "one million, second"},
        {"twenty-one", "twenty-first"},
        {"twenty", "twentieth"},
        {"seven", "seventh"},
        {"one hundred", "one hundredth"},
        {"zero", "zeroth"},
        {"twelve", "twelfth"},
    };
    for (const auto& [cardinal, ordinal] : ordinalized) {
        EXPECT_EQ(LuxTtsEnglishNormalizer::ordinalize(cardinal), ordinal) << cardinal;
    }
    // The suffix need not suit the number: "2th" is still "second". Text without digits, or with
    // more digits than 64 bits hold, comes back unchanged.
    EXPECT_EQ(LuxTtsEnglishNormalizer::ordinalWords("2th"), "second");
    EXPECT_EQ(LuxTtsEnglishNormalizer::ordinalWords("th"), "th");
    EXPECT_EQ(LuxTtsEnglishNormalizer::ordinalWords("99999999999999999999th"), "99999999999999999999th");
}

TEST(LuxTtsEnglishNormalizer, ReplaceGivesEveryMatchWithItsGroupsOverTheUnchangedInput) {
    // The second group is optional: it takes part in "a1" but not in "b" or either "c", so both
    // outcomes appear in one input.
    const platform::RegularExpression pattern("([a-z])([0-9])?");
    std::vector<std::vector<std::string>> seen;
    const std::string replaced =
        LuxTtsEnglishNormalizer::replace(pattern, "a1-b-cc", [&](const std::vector<std::string>& strings) {
            // Copies the strings in the order of the calls, which the checks on front and back
            // rely on. Element 0 is the whole match and the groups follow it.
            seen.push_back(strings);
            // Longer than the match, so a replacement applied too early would move the later ones.
            return "<" + strings[0] + ">";
        });
    EXPECT_EQ(replaced, "<a1>-<b>-<c><c>");
    // ASSERT stops the test here, since front() and back() on an empty vector would be undefined.
    ASSERT_EQ(seen.size(), 4u);
    // Made from the last match back; a group that took no part is an empty string.
    EXPECT_EQ(seen.front(), (std::vector<std::string>{"c", "c", ""}));
    EXPECT_EQ(seen.back(), (std::vector<std::string>{"a1", "a", "1"}));
    // With no letter in the input there is no match, so the "x" must not appear.
    EXPECT_EQ(LuxTtsEnglishNormalizer::replace(pattern, "123", [](const auto&) { return std::string("x"); }),
              "123");
}

} // namespace
} // namespace sonqua
