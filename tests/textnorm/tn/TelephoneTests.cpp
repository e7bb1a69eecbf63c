/*
 * Checks phone numbers written as separated digit groups or with words in place of digits.
 * All-digit numbers are spelled digit by digit with a comma between groups, whereas lettered
 * numbers read each digit group as a value. The last test calls split_phone_groups directly, since
 * the grouping decides where those commas fall.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Telephone.h"

namespace textnorm::tn::en::telephone {
namespace {

using textnorm::testing::expect_cases;

// Spaces, dots, dashes and brackets all divide groups, and a run of them counts once. A plus is
// spoken only at the very start; in "555 +123 4567" it disappears.
TEST(WrittenTelephone, DigitGroups) {
    expect_cases(
        parse,
        {
            {"(555) 123-4567", "five five five, one two three, four five six seven"},
            {"555-123-4567", "five five five, one two three, four five six seven"},
            {"555.123.4567", "five five five, one two three, four five six seven"},
            {"+1 (555) 123-4567", "plus one, five five five, one two three, four five six seven"},
            {"+44 20 7946 0958", "plus four four, two zero, seven nine four six, zero nine five eight"},
            {"555-1234", "five five five, one two three four"},
            {"555 +123 4567", "five five five, one two three, four five six seven"},
            {"(555)  123--4567", "five five five, one two three, four five six seven"},
        });
}

// Commas separate digit groups, but letter groups are joined by spaces, so GO-FEDEX is "GO FEDEX"
// and no comma stands between FLOWERS and the number after it.
TEST(WrittenTelephone, LetteredNumbers) {
    expect_cases(parse, {
                            {"1-800-FLOWERS", "one, eight hundred, FLOWERS"},
                            {"1-800-GO-FEDEX", "one, eight hundred, GO FEDEX"},
                            {"FLOWERS-1-800", "FLOWERS one, eight hundred"},
                        });
}

// At least one separator is needed, and a slash is not one. Lettered numbers are stricter than
// plain ones: they refuse a leading plus, a doubled dash, lower-case letters and a group mixing
// letters with digits.
TEST(WrittenTelephone, DeclinesOtherSpans) {
    expect_cases(parse, {
                            {"5551234567", std::nullopt},
                            {"55-12-34", std::nullopt},
                            {"555/123/4567", std::nullopt},
                            {"1-800-flowers", std::nullopt},
                            {"+1-800-FLOWERS", std::nullopt},
                            {"1--800-FLOWERS", std::nullopt},
                            {"1-800-FLOW3RS", std::nullopt},
                            {"1-99999999999999999999-FLOWERS", std::nullopt},
                            {"", std::nullopt},
                        });
}

// A plus neither joins the output nor ends a group, so 12+34 is the single group 1234. Input made
// only of separators gives an empty list.
TEST(WrittenTelephone, SplitsGroupsAtSeparatorsOnly) {
    EXPECT_EQ(split_phone_groups("12+34 (56)"), (std::vector<std::string>{"1234", "56"}));
    EXPECT_TRUE(split_phone_groups("--").empty());
}

} // namespace
} // namespace textnorm::tn::en::telephone
