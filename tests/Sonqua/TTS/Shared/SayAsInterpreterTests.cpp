/*
 * Checks how the content of a say-as element is turned into words, given its kind and an optional
 * format. Tables of readings, one per family of kinds, go through expectReadings(), which calls
 * interpret() for each row and compares the whole result. The rule that runs through them is the
 * fallback: content that does not fit its kind generally comes back as text instead of raising an
 * error.
 */
#include "Sonqua/TTS/Shared/SayAsInterpreter.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// One table row. A format of nullopt means that the attribute is absent, which the tests keep
// apart from any given format string.
struct Reading {
    std::string content;
    std::string kind;
    std::optional<std::string> format;
    std::string expected;
};

void expectReadings(const std::vector<Reading>& readings) {
    for (const Reading& reading : readings) {
        // The view refers to the string inside the row, which outlives the call, so nothing
        // dangles.
        const std::optional<std::string_view> format =
            reading.format ? std::optional<std::string_view>(*reading.format) : std::nullopt;
        EXPECT_EQ(SayAsInterpreter::interpret(reading.content, reading.kind, format), reading.expected)
            << "«" << reading.content << "» as " << reading.kind
            << (reading.format ? " " + *reading.format : "");
    }
}

TEST(SayAsInterpreterTests, DatesFollowTheirFieldOrder) {
    // The numbers are taken in the order the format gives, whatever its letter case; without a
    // format it is month, day, year. The month must be from 1 to 12, or the content comes back
    // unchanged: "2024-03-05" without a format would have month 2024. The day has no such upper
    // limit, so "dmy" reads the same text as day 2024, month 3, year 5. "3/5" has too few numbers
    // for "mdy". In the last row the first number drops out, leaving 1 as the month and 2 as the
    // day.
    expectReadings({
        {"03/05/2024", "date", std::nullopt, "March fifth twenty twenty-four"},
        {"03/05/2024", "date", "mdy", "March fifth twenty twenty-four"},
        {"03/05/2024", "date", "dmy", "third May twenty twenty-four"},
        {"2024-03-05", "date", std::nullopt, "2024-03-05"},
        {"2024-03-05", "date", "ymd", "twenty twenty-four March fifth"},
        {"2024-03-05", "date", "YMD", "twenty twenty-four March fifth"},
        {"2024-03-05", "date", "dmy", "two thousand twenty-fourth March five"},
        {"2024-03-05", "date", "dm", "two thousand twenty-fourth March"},
        {"2024-03-05", "date", "y", "twenty twenty-four"},
        {"2024-03-05", "date", "md", "2024-03-05"},
        {"2024-03-05", "date", "m", "2024-03-05"},
        {"2024-03-05", "date", "yd", "2024-03-05"}, // an unknown order reads as mdy
        {"5 March", "date", "d", "fifth"},
        {"5/31/2024", "date", std::nullopt, "May thirty-first twenty twenty-four"},
        {"13/01/2024", "date", std::nullopt, "13/01/2024"},
        {"13/01/2024", "date", "dmy", "thirteenth January twenty twenty-four"},
        {"3/5", "date", "mdy", "3/5"},
        {"no digits", "date", std::nullopt, "no digits"},
        {"99999999999999999999/1/2", "date", "md", "January second"}, // too long to parse: left out
    });
}

TEST(SayAsInterpreterTests, NumbersOrdinalsAndYears) {
    // The kind is matched without regard to case or surrounding blanks. An ordinal changes just
    // the last word of the number: 112 is "one hundred" plus "twelfth". A four-digit year is read
    // as two halves, 1905 as 19 and "oh five", with "hundred" for a second half of 00; 2000 and
    // 2005 are read as whole numbers instead, and from 2010 the halves return.
    expectReadings({
        {"-7", " Cardinal ", std::nullopt, "minus seven"},
        {"1,234", "number", std::nullopt, "one thousand two hundred thirty-four"},
        {"3-4", "cardinal", std::nullopt, "3-4"},
        {"abc", "cardinal", std::nullopt, "abc"},
        {" 42 ", "cardinal", std::nullopt, "forty-two"},
        {"1st", "ordinal", std::nullopt, "first"},
        {"22nd", "ordinal", std::nullopt, "twenty-second"},
        {"101", "ordinal", std::nullopt, "one hundred first"},
        {"112", "ordinal", std::nullopt, "one hundred twelfth"},
        {"0", "ordinal", std::nullopt, "zeroth"},
        {"20", "ordinal", std::nullopt, "twentieth"},
        {"1000", "ordinal", std::nullopt, "one thousandth"},
        {"-4", "ordinal", std::nullopt, "fourth"}, // the minus sign is dropped
        {"1990s", "year", std::nullopt, "nineteen ninety"},
        {"95", "year", std::nullopt, "ninety-five"},
        {"2000", "year", std::nullopt, "two thousand"},
        {"2005", "year", std::nullopt, "two thousand five"},
        {"1905", "year", std::nullopt, "nineteen oh five"},
        {"1900", "year", std::nullopt, "nineteen hundred"},
        {"2010", "year", std::nullopt, "twenty ten"},
        {"3000", "year", std::nullopt, "thirty hundred"},
        {" nope ", "year", std::nullopt, " nope "},
    });
}

TEST(SayAsInterpreterTests, ACardinalWithADecimalPointIsNotReadAsAWholeNumber) {
    // A number with decimals comes back as its digits, here with the blanks trimmed. A point with
    // nothing after it does not count as decimals, so "12." is twelve, and commas between digits
    // are skipped.
    expectReadings({
        {" 12.5 ", "cardinal", std::nullopt, "12.5"},
        {"0.75", "number", std::nullopt, "0.75"},
        {"12.", "cardinal", std::nullopt, "twelve"},
        {"1,234,567", "cardinal", std::nullopt,
         "one million two hundred thirty-four thousand five hundred sixty-seven"},
    });
}

TEST(SayAsInterpreterTests, CharactersDigitsAndTelephoneNumbers) {
    // Spelling out puts a space between characters, and a blank is a character too, so "a b" gets
    // three spaces. A letter with its combining mark stays together. For digits, everything that
    // is not a digit is dropped, and content without any yields an empty string, not the content
    // itself.
    expectReadings({
        {"ABC", "characters", std::nullopt, "A B C"},
        {"a b", "spell-out", std::nullopt, "a   b"},
        {"e\u0301t\u00E9", "characters", std::nullopt, "e\u0301 t \u00E9"},
        {"4-5", "digits", std::nullopt, "four five"},
        {"abc", "digits", std::nullopt, ""},
        {"\u0664\u0665", "digits", std::nullopt, ""}, // digits of other scripts have no words here
        {"(555) 123-4567", "telephone", std::nullopt, "five five five one two three four five six seven"},
    });
}

TEST(SayAsInterpreterTests, ClockTimesAndDurations) {
    // A colon marks a clock time and the quote marks a duration. Minutes below ten get "oh", zero
    // minutes become "o'clock", and a third field is ignored. "30 PM" is not a number, so that row
    // comes back whole, as does "1030", which has no separator.
    expectReadings({
        {"7 : 05", "time", std::nullopt, "seven oh five"},
        {"10:30", "time", std::nullopt, "ten thirty"},
        {"9:05", "time", std::nullopt, "nine oh five"},
        {"12:00", "time", std::nullopt, "twelve o'clock"},
        {"14:45", "time", std::nullopt, "fourteen forty-five"},
        {"10:30:45", "time", std::nullopt, "ten thirty"},
        {"10:30 PM", "time", std::nullopt, "10:30 PM"},
        {"1'", "time", std::nullopt, "one minute"},
        {"5'30\"", "time", std::nullopt, "five minutes thirty seconds"},
        {"1\"", "time", std::nullopt, "one second"},
        {"abc'", "time", std::nullopt, "abc'"},
        {"1030", "time", std::nullopt, "1030"},
    });
}

TEST(SayAsInterpreterTests, Fractions) {
    // Denominators 2 and 4 have words of their own; the others use the ordinal, with a plural
    // ending unless the numerator is 1. A whole part may be joined by a plus sign or a blank. A
    // zero denominator, a second slash or a part that is no number leaves the content as it is.
    expectReadings({
        {"12/25", "fraction", std::nullopt, "twelve twenty-fifths"},
        {"1+1/2", "fraction", std::nullopt, "one and one half"},
        {"1 1/2", "fraction", std::nullopt, "one and one half"},
        {"1/4", "fraction", std::nullopt, "one quarter"},
        {"3/4", "fraction", std::nullopt, "three quarters"},
        {"5/2", "fraction", std::nullopt, "five halves"},
        {"3/8", "fraction", std::nullopt, "three eighths"},
        {"1/3", "fraction", std::nullopt, "one third"},
        {"1/100", "fraction", std::nullopt, "one one hundredth"},
        {"3/0", "fraction", std::nullopt, "3/0"},
        {"1/2/3", "fraction", std::nullopt, "1/2/3"},
        {"a/b", "fraction", std::nullopt, "a/b"},
    });
}

TEST(SayAsInterpreterTests, AnUnlistedKindKeepsTheContentWithItsBlanks) {
    // Other kinds trim the content before reading it; here the blanks and the tab must survive,
    // and an empty kind counts as unlisted too.
    expectReadings({
        {"  5 March\t", "weekday", std::nullopt, "  5 March\t"},
        {" 5 ", "", std::nullopt, " 5 "},
    });
}

} // namespace
} // namespace sonqua
