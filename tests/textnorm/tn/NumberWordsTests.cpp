/*
 * Checks the functions that turn integers into English words, from groups of digits up to full
 * 128-bit values. number_to_words and number_to_words_and differ in whether "and" appears in the
 * last group, chunk_to_words reads a single group, and spell_digits ignores value and names the
 * digits one at a time. The cases concentrate on limits: zero, both ends of the signed range and
 * numbers above the largest named unit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en {
namespace {

// Typed as u128 so that the products below are computed in 128 bits; 1000 * quintillion is 10^21,
// far past the 64-bit maximum.
constexpr u128 quintillion = 1'000'000'000'000'000'000ULL;

// No "and" appears anywhere in this form, and groups of zero are skipped: 1000001 is "one million
// one", with no thousands.
TEST(NumberWords, PlainWords) {
    EXPECT_EQ(number_to_words(0), "zero");
    EXPECT_EQ(number_to_words(7), "seven");
    EXPECT_EQ(number_to_words(42), "forty two");
    EXPECT_EQ(number_to_words(110), "one hundred ten");
    EXPECT_EQ(number_to_words(2019), "two thousand nineteen");
    EXPECT_EQ(number_to_words(-15), "minus fifteen");
    EXPECT_EQ(number_to_words(1000000), "one million");
    EXPECT_EQ(number_to_words(1000001), "one million one");
    EXPECT_EQ(number_to_words(1'000'000'000'000'000'000), "one quintillion");
}

TEST(NumberWords, PlainWordsAtTheEndsOfTheSigned64BitRange) {
    const std::string largest =
        "nine quintillion two hundred twenty three quadrillion three hundred seventy two "
        "trillion thirty six billion eight hundred fifty four million seven hundred "
        "seventy five thousand eight hundred seven";
    EXPECT_EQ(number_to_words(std::numeric_limits<std::int64_t>::max()), largest);
    // The minimum has a magnitude one greater than the maximum, so only the last word differs.
    // Cutting five characters removes "seven" and leaves the space before "eight". That magnitude
    // does not fit in a signed 64-bit integer, so plain negation before conversion would overflow.
    EXPECT_EQ(number_to_words(std::numeric_limits<std::int64_t>::min()),
              "minus " + largest.substr(0, largest.size() - 5) + "eight");
}

// The "and" appears only when the last three digits hold both hundreds and a remainder. 1205 has
// it, 1005 has no hundreds, and 300 has no remainder. Earlier groups do not take it, as the
// thousands of 999999 show.
TEST(NumberWords, WordsWithAndInTheLastGroup) {
    EXPECT_EQ(number_to_words_and(0), "zero");
    EXPECT_EQ(number_to_words_and(101), "one hundred and one");
    EXPECT_EQ(number_to_words_and(300), "three hundred");
    EXPECT_EQ(number_to_words_and(1205), "one thousand two hundred and five");
    EXPECT_EQ(number_to_words_and(1005), "one thousand five");
    EXPECT_EQ(number_to_words_and(120000), "one hundred twenty thousand");
    EXPECT_EQ(number_to_words_and(999999), "nine hundred ninety nine thousand nine hundred and ninety nine");
    EXPECT_EQ(number_to_words_and(1000101), "one million one hundred and one");
}

TEST(NumberWords, QuintillionGroupsBeyondNineHundredNinetyNine) {
    EXPECT_EQ(number_to_words_and(1000 * quintillion), "ten hundred quintillion");
    EXPECT_EQ(number_to_words_and(1523 * quintillion), "fifteen hundred twenty three quintillion");
    // From 2000 on the group is read as a number of its own, never past the units table.
    EXPECT_EQ(number_to_words_and(2000 * quintillion + 5), "two thousand quintillion five");
    // The value is 2^128 - 1. Its count of quintillions, 340282366920938463463, itself exceeds a
    // quintillion, so that count is read as a full number and the unit appears twice. The only
    // "and" is in the final 455.
    EXPECT_EQ(
        number_to_words_and(~u128{0}),
        "three hundred forty quintillion two hundred eighty two quadrillion three hundred sixty six "
        "trillion nine hundred twenty billion nine hundred thirty eight million four hundred sixty three "
        "thousand four hundred sixty three quintillion three hundred seventy four quadrillion six hundred "
        "seven trillion four hundred thirty one billion seven hundred sixty eight million two hundred "
        "eleven thousand four hundred and fifty five");
}

// Zero gives an empty string, unlike number_to_words, which says "zero". From 1000 to 1999
// hundreds are counted, so 1500 is "fifteen hundred"; 2500 goes back to thousands.
TEST(NumberWords, ChunkToWords) {
    EXPECT_EQ(chunk_to_words(0), "");
    EXPECT_EQ(chunk_to_words(300), "three hundred");
    EXPECT_EQ(chunk_to_words(1500), "fifteen hundred");
    EXPECT_EQ(chunk_to_words(1999), "nineteen hundred ninety nine");
    EXPECT_EQ(chunk_to_words(2500), "two thousand five hundred");
}

// Characters other than ASCII digits are skipped without leaving a gap, so input with no digits
// gives an empty string, not an error.
TEST(NumberWords, SpellDigits) {
    EXPECT_EQ(spell_digits("2024"), "two zero two four");
    EXPECT_EQ(spell_digits("(555) 01"), "five five five zero one");
    EXPECT_EQ(spell_digits(""), "");
    EXPECT_EQ(spell_digits("abc"), "");
    EXPECT_EQ(spell_digits("\u0664\u0662"), ""); // Arabic-Indic digits are not ASCII digits
}

} // namespace
} // namespace textnorm::tn::en
