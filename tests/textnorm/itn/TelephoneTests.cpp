/*
 * Pins the class that turns spoken digits into telephone numbers, and also into dotted numbers,
 * social security numbers and codes made of letters and digits. The tables run the whole parser,
 * with nullopt for text that it must leave alone. The last test calls the digit helper by itself,
 * which has no minimum length and adds no separators.
 */
#include "textnorm/src/itn/en/Telephone.h"

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"

namespace textnorm::itn::en::telephone {
namespace {

using textnorm::testing::expect_cases;

// Seven digits split 3-4, ten split 3-3-4, and a leading 1 before ten stands apart. Fewer than
// three digits give nothing, which is why "double five" fails. "double" repeats the whole next
// number: "double twenty" is 2020, cut after three digits into "202-0".
TEST(ItnTelephone, DigitRunsAreGroupedByLength) {
    expect_cases(parse, {
                            {"five five five one two three four", "555-1234"},
                            {"five five five one two three four five six seven", "555-123-4567"},
                            {"one five five five one two three four five six seven", "1 555-123-4567"},
                            {"one two three four five six seven eight", "123-45678"},
                            {"one two three four five six seven eight nine oh one two", "123 4567 8 9012"},
                            {"one two three", "123"},
                            {"one two", std::nullopt},
                            {"triple seven one two", "777-12"},
                            {"double five", std::nullopt},
                            {"double twenty", "202-0"},
                            {"twenty one", std::nullopt},
                            {"one eight hundred", std::nullopt},
                        });
}

// Writing the digits alone would lose the other words.
TEST(ItnTelephone, WordsThatAreNoNumbersAreNoTelephoneNumber) {
    expect_cases(parse, {
                            {"my number is five five five one two three four", std::nullopt},
                            {"eleven zebra eleven", std::nullopt},
                            {"five five five one two three four please", std::nullopt},
                            {"one nine two dot one zebra six eight dot one dot one", std::nullopt},
                            {"ssn is one two three four five six seven eight oops nine", std::nullopt},
                        });
}

// The code takes two digits, and the rest is grouped by its own length. "plus one five five
// five..." therefore has code 15 and nine digits left, 551234567, written "551-234567". A code
// with nothing after it is refused.
TEST(ItnTelephone, CountryCodeAfterPlus) {
    expect_cases(parse,
                 {
                     {"plus forty four two zero seven one two three four five six seven", "+44 207-123-4567"},
                     {"plus one five five five one two three four five six seven", "+15 551-234567"},
                     {"plus forty four", std::nullopt},
                     // The code's own words are not read again as the number's digits.
                     {"plus one five one five", "+15 15"},
                 });
}

// Digits between two "dot" words are joined into one part, and a single dot is enough, but the
// parts must be numbers. After "ssn" at least nine digits are needed, grouped 3-2-4, and "is" is
// added when it was not spoken.
TEST(ItnTelephone, DottedAndSocialSecurityNumbers) {
    expect_cases(parse,
                 {
                     {"one nine two dot one six eight dot one dot one", "192.168.1.1"},
                     {"twenty five dot one", "25.1"},
                     {"one dot two", "1.2"},
                     {"x dot y", std::nullopt},
                     {"ssn one two three four five six seven eight nine", "ssn is 123-45-6789"},
                     {"My SSN is one two three four five six seven eight nine", "my SSN is 123-45-6789"},
                     {"ssn one two three four five six seven eight", std::nullopt},
                     {"ssn one two three four five six seven eight nine one", "ssn is 123-45-6789"},
                 });
}

// Letter case depends on the code: "r t x" becomes capitals while "a b c" stays small. Number
// words are joined as text, 40 and 90 making "4090". One letter is joined to its number, as in
// "x1", but "b a" keeps a space before 27.
TEST(ItnTelephone, SpelledCodes) {
    expect_cases(parse, {
                            {"r t x forty ninety", "RTX 4090"},
                            {"g t x ten eighty", "GTX 1080"},
                            {"u s b three", "USB 3"},
                            {"a b c one two three", "abc 123"},
                            {"one a two b", "1a2b"},
                            {"flight b a two seven", "flight ba 27"},
                            {"model x one", "model x1"},
                            {"i think it's five five five one two three four", "i think it's5551234"},
                        });
}

// A comma between digit words keeps them from being read as one number. "one point five" is
// refused here and is written "1.5" by the decimal class.
TEST(ItnTelephone, CommasAndDecimalPointsAreNotTelephoneNumbers) {
    expect_cases(parse, {
                            {"five five five, one two three four", std::nullopt},
                            {"one point five", std::nullopt},
                            {"", std::nullopt},
                        });
}

// "twenty one" is read as 21 before "oh" adds its 0, which gives "210". One word that is no number
// refuses the whole text, even between two digits, so nothing is dropped silently.
TEST(ItnTelephone, DigitSequences) {
    EXPECT_EQ(parse_digit_sequence_with_double("double five"), "55");
    EXPECT_EQ(parse_digit_sequence_with_double("double twenty"), "2020");
    EXPECT_EQ(parse_digit_sequence_with_double("twenty one oh"), "210");
    EXPECT_EQ(parse_digit_sequence_with_double("hello"), std::nullopt);
    EXPECT_EQ(parse_digit_sequence_with_double("five hello five"), std::nullopt);
}

} // namespace
} // namespace textnorm::itn::en::telephone
