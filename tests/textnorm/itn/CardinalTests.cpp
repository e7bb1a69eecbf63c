/*
 * Tables of spoken English numbers and what the readers make of them. The plain reader adds and
 * scales words, the aviation reader sets digit groups side by side, and parse_with_reading turns a
 * span into written text using the reader passed to it. Numeric results are compared as decimal
 * strings, and nullopt means that the whole text is declined, not that a part of it was read.
 */
#include "textnorm/src/itn/en/Cardinal.h"

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"

namespace textnorm::itn::en::cardinal {
namespace {

using textnorm::testing::Case;
using textnorm::testing::expect_cases;

// The readers' values in decimal, so that tables can hold 128-bit results.
std::optional<std::string> plain(std::string_view text) {
    const auto value = words_to_number(text);
    return value ? std::optional(to_decimal(*value)) : std::nullopt;
}

std::optional<std::string> aviation(std::string_view text) {
    const auto value = words_to_number_aviation(text);
    return value ? std::optional(to_decimal(*value)) : std::nullopt;
}

// Joins count copies of the word with single spaces and no trailing one; a count of zero gives an
// empty string.
std::string repeated(std::string_view word, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? " " : "") + std::string(word);
    }
    return text;
}

// "and" and "a" belong to a number only next to a scale word («one hundred and five»,
// «a hundred»); elsewhere they end it, so that «five and ten» stays two numbers.
TEST(ItnCardinal, PlainReaderAddsWithinGroupsAndMultipliesScales) {
    // Without a scale word the parts are summed: "one twenty" is 1 + 20 = 21 and "nineteen eighty
    // four" is 19 + 80 + 4 = 103. A scale multiplies what precedes it, so "one million two hundred
    // thousand" is 1 * 1000000 + 2 * 100 * 1000. A scale with nothing before it, or "hundred"
    // after zero, counts once. Case and the kind of white space do not matter, but a hyphen makes
    // the text unreadable.
    expect_cases(plain, {
                            {"a hundred", "100"},
                            {"hundred", "100"},
                            {"one hundred and five", "105"},
                            {"zero hundred", "100"},
                            {"nineteen hundred", "1900"},
                            {"twenty hundred", "2000"},
                            {"nineteen hundred eighty four", "1984"},
                            {"nineteen hundred oh five", "1905"},
                            {"ten hundred", "1000"},
                            {"twenty one", "21"},
                            {"one twenty", "21"},
                            {"twenty twenty", "40"},
                            {"nineteen eighty four", "103"},
                            {"two thousand twenty", "2020"},
                            {"two thousand five", "2005"},
                            {"one million two hundred thousand", "1200000"},
                            {"ten lakh", "1000000"},
                            {"five crore", "50000000"},
                            {"thousand", "1000"},
                            {"Five  Million\tTwo", "5000002"},
                            {"a hundred and five", "105"},
                            {"two thousand and twenty", "2020"},
                            {"nineteen hundred and five", "1905"},
                            {"five and ten", std::nullopt},
                            {"and three", std::nullopt},
                            {"a five", std::nullopt},
                            {"one and a half", std::nullopt},
                            {"twenty-one", std::nullopt},
                            {"five apples", std::nullopt},
                            {"", std::nullopt},
                            {"and", std::nullopt},
                        });
}

// A run of digit words is a string of digits, not a sum: "one nine eight four" gives 1984, not 22.
// Leading zeros vanish because the result is a number, and "oh" or "o" alone is declined.
TEST(ItnCardinal, DigitWordsReadDigitByDigit) {
    expect_cases(plain, {
                            {"one two three", "123"},
                            {"oh seven", "7"},
                            {"oh oh seven", "7"},
                            {"one nine eight four", "1984"},
                            {"five", "5"},
                            {"oh", std::nullopt},
                            {"o", std::nullopt},
                        });
}

TEST(ItnCardinal, ValuesBeyondSigned128BitsGiveNothing) {
    // 38 nines fit the signed 128-bit range (up to about 1.7e38), 39 do not.
    EXPECT_EQ(plain(repeated("nine", 38)), std::string(38, '9'));
    EXPECT_EQ(plain(repeated("nine", 39)), std::nullopt);
    // Each "hundred" multiplies by 100, so 19 of them make 10^38, which still fits, and 20 make
    // 10^40, which does not.
    EXPECT_EQ(plain(repeated("hundred", 19)), "1" + std::string(38, '0'));
    EXPECT_EQ(plain(repeated("hundred", 20)), std::nullopt);
    EXPECT_EQ(plain("one sextillion"), "1000000000000000000000");
}

TEST(ItnCardinal, LongTextsStayCheap) {
    // Each «nineteen hundred» adds 1900 to the reading of the words after it.
    EXPECT_EQ(plain(repeated("nineteen hundred", 100)), "190000");
    // The sum would be 50000 * 1900 = 95 million, far inside the range, so this nullopt is not an
    // overflow.
    EXPECT_EQ(plain(repeated("nineteen hundred", 50000)), std::nullopt);
    // Joined side by side, these groups would form a number of 100000 digits, more than 128 bits
    // can hold.
    EXPECT_EQ(aviation(repeated("twenty", 50000)), std::nullopt);
}

// Groups are joined as digits, so "twenty twenty" is 20 and 20, giving 2020 where the plain reader
// gives 40. A ten and its unit still form one group: "twenty one" is 21, not 201, and "one twenty
// three" is 1 and 23. Scales keep their value.
TEST(ItnCardinal, AviationReaderJoinsTwoDigitGroups) {
    expect_cases(aviation, {
                               {"twelve thirty", "1230"},
                               {"one twenty three", "123"},
                               {"twenty twenty", "2020"},
                               {"nineteen eighty four", "1984"},
                               {"seven four seven", "747"},
                               {"two thousand", "2000"},
                               {"twenty one", "21"},
                               {"five apples", std::nullopt},
                           });
}

// The sign survives even before zero. "zero" comes back as it was written, in either case, while
// of "Twelve" and "twelve" only the capitalized one stays a word. Outer white space is dropped,
// but a trailing "and" declines the span.
TEST(ItnCardinal, WrittenFormKeepsSignAndSomeWords) {
    const auto read = [](std::string_view span) { return parse_with_reading(span, words_to_number); };
    expect_cases(read, {
                           {"minus five", "-5"},
                           {"negative twenty", "-20"},
                           {"minus zero", "-0"},
                           {"Zero", "Zero"},
                           {"zero", "zero"},
                           {"Twelve", "Twelve"},
                           {"twelve", "12"},
                           {" one million two hundred thousand ", "1200000"},
                           {"Twelve Monkeys", std::nullopt},
                           {"five hundred and", std::nullopt},
                           {"", std::nullopt},
                           {" \t ", std::nullopt},
                       });
}

} // namespace
} // namespace textnorm::itn::en::cardinal
