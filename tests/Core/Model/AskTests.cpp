/*
 * Pins down how a question becomes a full-text query: keywords() picks the words, and ftsQuery()
 * joins them as prefix terms.
 */
#include "Core/Model/Ask.h"

#include <gtest/gtest.h>

namespace tamsel {
namespace {

using Words = std::vector<std::string>;

TEST(AskTests, KeywordsAreDistinctLowerCaseWordsWithoutStopwords) {
    // At most six words are kept, single letters drop out, an underscore separates words, and both
    // spellings of the accented "café" count as one.
    const std::vector<std::pair<std::string, Words>> cases{
        {"When was the budget review?", {"budget", "review"}},
        {"What did we decide about the Q3 budget?", {"we", "decide", "about", "q3", "budget"}},
        {"one two three four five six seven", {"one", "two", "three", "four", "five", "six"}},
        {"It's the CEO's plan", {"ceo", "plan"}},
        {"what is it, x y z", {}},
        {"Budget BUDGET budget_review", {"budget", "review"}},
        {"caf\u00E9 cafe\u0301 na\u00EFve", {"caf\u00E9", "na\u00EFve"}},
    };
    for (const auto& [query, expected] : cases) {
        EXPECT_EQ(Ask::keywords(query), expected) << query;
    }
}

TEST(AskTests, TheFullTextQueryOrsPrefixTerms) {
    EXPECT_EQ(Ask::ftsQuery({"budget", "review"}), "budget* OR review*");
    EXPECT_EQ(Ask::ftsQuery({"q3"}), "q3*");
    // No keywords give an empty query, not a lone "*".
    EXPECT_EQ(Ask::ftsQuery({}), "");
}

} // namespace
} // namespace tamsel
