/*
 * Checks how patterns match UTF-8 text: where matches begin and end in bytes, what their groups
 * hold, how replacing rebuilds the text around them, and how ill-formed bytes and bad patterns are
 * treated. A pattern is compiled when it is constructed, so a bad one throws there and not at the
 * first match.
 */
#include "Platform/Text/RegularExpression.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"

namespace platform {
namespace {

// Copies each match into a string of its own, so the result does not depend on how long the
// searched text lives.
std::vector<std::string> matchedTexts(const RegularExpression& pattern, std::string_view text) {
    std::vector<std::string> texts;
    for (const RegexMatch& match : pattern.matches(text)) {
        texts.emplace_back(match.matched);
    }
    return texts;
}

TEST(RegularExpressionTests, MatchesAreByteRangesWithTheirGroups) {
    const RegularExpression marker(R"(\[P(\d{1,3})\]( ok)?)");
    const std::string text = "é [P2] and [P30] ok [P1000]";
    const std::vector<RegexMatch> found = marker.matches(text);
    // [P1000] is left out because four digits exceed {1,3} and the closing bracket must follow
    // them. The ASSERT guards the indexing below.
    ASSERT_EQ(found.size(), 2u);
    // The é takes two bytes and the space one, so [P2] begins at byte 3. It is four bytes long,
    // and its end, 7, is exclusive.
    EXPECT_EQ(found[0].begin, 3u);
    EXPECT_EQ(found[0].end, 7u);
    EXPECT_EQ(found[0].matched, "[P2]");
    // Group 0 is the first parenthesised group, not the whole match. An optional group that took
    // no part is nullopt, not an empty string.
    EXPECT_EQ(found[0].groups, (std::vector<std::optional<std::string_view>>{"2", std::nullopt}));
    EXPECT_EQ(found[1].matched, "[P30] ok");
    EXPECT_EQ(found[1].groups, (std::vector<std::optional<std::string_view>>{"30", " ok"}));
    EXPECT_TRUE(marker.matches("none here").empty());
}

TEST(RegularExpressionTests, DigitsAreAnyScriptsDecimalDigits) {
    const RegularExpression label(R"(\d{1,3}:\d{2})");
    EXPECT_TRUE(label.matchesWhole("12:34"));
    EXPECT_TRUE(label.matchesWhole("\u0661\u0662:\u0663\u0664")); // Arabic-Indic digits
    // The pattern could match 000:00 inside this text, but the whole text has to match.
    EXPECT_FALSE(label.matchesWhole("1000:00"));
    EXPECT_FALSE(label.matchesWhole(" 1:00"));
    EXPECT_FALSE(label.matchesWhole("\u00B2:00")); // a superscript two is no decimal digit
    // The class excludes both brackets but not the line break, so [x, line break, y] matches, and
    // in [[z] the match starts at the second bracket.
    EXPECT_EQ(matchedTexts(RegularExpression(R"(\[[^\[\]]*\])"), "a [] [x\ny] [[z]"),
              (std::vector<std::string>{"[]", "[x\ny]", "[z]"}));
}

TEST(RegularExpressionTests, ReplacingKeepsTheTextBetweenMatches) {
    const RegularExpression spaces(R"([ \t]+([.,!?;:]))");
    EXPECT_EQ(spaces.replacingMatches("Done \t. Next ,then",
                                      [](const RegexMatch& match) { return std::string(*match.groups[0]); }),
              "Done. Next,then");
    // The pattern matches the empty text before a, before b and at the end, which gives three
    // dashes. After an empty match the search has to step past a character, or it would stay in
    // place forever.
    EXPECT_EQ(RegularExpression("x*").replacingMatches("ab", [](const RegexMatch&) { return "-"; }), "-a-b-");
    EXPECT_EQ(spaces.replacingMatches("", [](const RegexMatch&) { return "?"; }), "");
}

TEST(RegularExpressionTests, IllFormedTextReadsAsReplacementCharacters) {
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    const std::string text = "a\xFF"
                             "b";
    const std::vector<RegexMatch> found = RegularExpression("b").matches(text);
    ASSERT_EQ(found.size(), 1u);
    // The stray byte counts as the one byte it takes in the text, not the three of an encoded
    // U+FFFD, so b is at 2.
    EXPECT_EQ(found[0].begin, 2u);
    EXPECT_TRUE(RegularExpression("a\\x{FFFD}b").matchesWhole(text));
}

TEST(RegularExpressionTests, APatternThatDoesNotCompileIsRefused) {
    EXPECT_THROW(RegularExpression("[unclosed"), Error);
    EXPECT_THROW(RegularExpression("a{2,1}"), Error);
}

} // namespace
} // namespace platform
