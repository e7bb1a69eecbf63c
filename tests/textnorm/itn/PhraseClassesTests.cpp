/*
 * Pins four small phrase classes: fixed replacements, spoken punctuation, letters or marks joined
 * to numbers, and fractions. Each table calls one class alone, so a row shows what that class
 * accepts before any choice between classes is made. Many nullopt rows hold phrases close to an
 * accepted one, and these mark the border of each class.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/itn/en/Fraction.h"
#include "textnorm/src/itn/en/Punctuation.h"
#include "textnorm/src/itn/en/Whitelist.h"
#include "textnorm/src/itn/en/Word.h"

namespace textnorm::itn::en {
namespace {

using textnorm::testing::expect_cases;

// Some entries must fill the whole span, so "the r t x card" gives nothing, while others are
// replaced inside it. A second "mister" or "doctor" stays as spoken. The first letter's capital is
// carried over, as in "Dr." and "E.g.".
TEST(ItnWhitelist, WholeSpanAndInsideSpanEntries) {
    expect_cases(whitelist::parse, {
                                       {"R T X", "RTX"},
                                       {" p c i e x eight ", "PCIe x8"},
                                       {"the r t x card", std::nullopt},
                                       {"the seven eleven store", "the 7-eleven store"},
                                       {"Seven Eleven", "7-eleven"},
                                       {"s and p five hundred", "S&P 500"},
                                       {"Doctor Smith", "Dr. Smith"},
                                       {"For example", "E.g."},
                                       {"mister mister", "mr. mister"},
                                       {"doctor and doctor", "dr. and doctor"},
                                       {"saints", "st.s"},
                                       {"he misses you", "he mrs. you"},
                                       {"hello", std::nullopt},
                                       {"", std::nullopt},
                                   });
}

// Case and outer blanks do not matter, but an extra word does: "a comma" is refused, since writing
// the symbol alone would lose the "a".
TEST(ItnPunctuation, WholeSpanNamesASymbol) {
    expect_cases(punctuation::parse, {
                                         {"Question Mark", "?"},
                                         {"dot", "."},
                                         {" ellipsis ", "..."},
                                         {"back slash", "\\"},
                                         {"a comma", std::nullopt},
                                         {"", std::nullopt},
                                     });
}

// Letters must be spoken one at a time, so "a b" joins a number and "ab" does not. Their case is
// kept. A mark needs a number before it.
TEST(ItnWord, LettersWithANumberAndNumbersWithPunctuation) {
    expect_cases(word::parse, {
                                  {"b two", "b2"},
                                  {"A B twelve", "AB12"},
                                  {"five,", "5,"},
                                  {"twenty one?", "21?"},
                                  {"ab two", std::nullopt},
                                  {"x", std::nullopt},
                                  {",", std::nullopt},
                              });
}

// The last word is the denominator and all before it the numerator, so "twenty five sixths" is
// 25/6. Fractions are not reduced: 5/100 and 2/2 stay. Number must agree, which refuses "two
// third". "one second" and "one hundredth" give nothing here, and the ordinal class writes the
// latter as "100th".
TEST(ItnFraction, NumeratorAndDenominator) {
    expect_cases(fraction::parse, {
                                      {"one third", "1/3"},
                                      {"three quarters", "3/4"},
                                      {"five hundredths", "5/100"},
                                      {"one half", "1/2"},
                                      {"two halves", "2/2"},
                                      {"Twenty Five Sixths", "25/6"},
                                      {"two third", std::nullopt},
                                      {"zero thirds", std::nullopt},
                                      {"one hundredth", std::nullopt},
                                      {"one halfs", std::nullopt},
                                      {"one second", std::nullopt},
                                      {"one", std::nullopt},
                                  });
}

} // namespace
} // namespace textnorm::itn::en
