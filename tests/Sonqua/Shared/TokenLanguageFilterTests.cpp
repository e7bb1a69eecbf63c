/*
 * Checks TokenLanguageFilter in two stages: whether a text fits a script, and which of the top-k
 * candidates is picked for a preferred script. filterTopK looks up the ids in a vocabulary, passes
 * over those that are unknown or of another script, and takes the highest logit among the rest.
 * The probability it reports is measured against the rejected candidates as well. The filterTopK
 * tests share one small vocabulary.
 */
#include "Sonqua/Shared/TokenLanguageFilter.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// One character outside the script's ranges is enough to reject the whole text, while digits,
// blanks and ASCII punctuation fit all three scripts. An empty text has nothing to reject, so it
// matches too.
TEST(TokenLanguageFilterTests, MatchesOnlyTheScriptsAllowedRanges) {
    struct Case {
        std::string text;
        bool latin, cyrillic, greek;
    };
    const std::vector<Case> cases{
        {"", true, true, true},
        {"123 !?", true, true, true},
        {"\u043F\u0440\u0438\u0432\u0435\u0442,", false, true, false}, // Cyrillic letters and a comma
        {"\u0451\u0436", false, true, false},
        {"hello", true, false, false},
        {"\u043Fp\u0438", false, false, false}, // one ASCII letter among Cyrillic
        {"\u03BA\u03B1\u03BB\u03AE", false, false, true},
        {"\u1F00\u03B3\u03AC\u03C0\u03B7", false, false, true}, // extended Greek
        {"caf\u00E9 na\u00EFve \u0142\u0151d\u1EBD", true, false, false},
        {"\u0300", true, false, true},      // combining grave accent
        {"it\u2019s", false, false, false}, // right single quotation mark
        {"\u20AC", false, false, false},
        {"a\x01", false, false, false}, // control character
        {"a\u0085", false, false, false},
        {"a\xFF", false, false, false}, // ill-formed UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokenLanguageFilter::matches(c.text, Script::latin), c.latin) << c.text;
        EXPECT_EQ(TokenLanguageFilter::matches(c.text, Script::cyrillic), c.cyrillic) << c.text;
        EXPECT_EQ(TokenLanguageFilter::matches(c.text, Script::greek), c.greek) << c.text;
    }
}

// U+2581 marks a word boundary in the pieces. Id 1 is left out on purpose of the lookups below:
// tests that use it rely on its being unknown, so adding it here would change what they check.
const std::unordered_map<int, std::string> pieceVocabulary{
    {5, "\u043F\u0440\u0438\u0432\u0435\u0442"}, // Cyrillic word
    {7, "\u2581hello"},
    {8, "world"},
    {9, "\u2581"},
    {10, "\u2581\u2581"},
};

TEST(TokenLanguageFilterTests, PicksTheBestCandidateOfThePreferredScript) {
    // The Cyrillic piece 5 has the higher logit, so Latin must pass over it and take 7. With
    // logits 3 and 2 the probability of 7 is e^-1 / (1 + e^-1), about 0.27; among the Latin
    // candidates alone it would be 1.
    const std::vector<int> ids{5, 7};
    const std::vector<float> logits{3.0f, 2.0f};
    const auto result = TokenLanguageFilter::filterTopK(ids, logits, pieceVocabulary, Script::latin);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->tokenId, 7);
    // Softmax among all top-k logits, the rejected one included.
    EXPECT_NEAR(result->probability, std::exp(-1.0) / (1.0 + std::exp(-1.0)), 1e-6);

    const auto cyrillic = TokenLanguageFilter::filterTopK(ids, logits, pieceVocabulary, Script::cyrillic);
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(cyrillic->tokenId, 5);
}

// Ids and logits are paired by position up to the length of the shorter list. In the second call
// the stray logit 9 must not enter the softmax, or the probability of 7 would fall from 1 to about
// 0.0003. Two empty lists give no result.
TEST(TokenLanguageFilterTests, UsesOnlyTheFirstKOfEitherList) {
    // Extra ids are ignored: 7 would fit but has no logit.
    EXPECT_EQ(TokenLanguageFilter::filterTopK(std::vector<int>{5, 7}, std::vector<float>{1.0f},
                                              pieceVocabulary, Script::latin),
              std::nullopt);
    // Extra logits are ignored, also for the probability.
    EXPECT_EQ(TokenLanguageFilter::filterTopK(std::vector<int>{7}, std::vector<float>{1.0f, 9.0f},
                                              pieceVocabulary, Script::latin),
              (TokenLanguageFilter::Result{7, 1.0f}));
    EXPECT_EQ(TokenLanguageFilter::filterTopK({}, {}, pieceVocabulary, Script::latin), std::nullopt);
}

TEST(TokenLanguageFilterTests, SkipsUnknownIdsAndOtherScriptsButAcceptsBareBoundaries) {
    // Nothing is left for Greek: 1 is unknown, 5 is Cyrillic and 8 is Latin.
    EXPECT_EQ(TokenLanguageFilter::filterTopK(std::vector<int>{1, 5, 8}, std::vector<float>{5.0f, 4.0f, 3.0f},
                                              pieceVocabulary, Script::greek),
              std::nullopt);

    // Id 1 is unknown and 7 is Latin, which leaves the two pieces made of boundary marks alone.
    // They fit Cyrillic since they hold no letter of another script.
    const auto boundary = TokenLanguageFilter::filterTopK(std::vector<int>{1, 7, 10, 9},
                                                          std::vector<float>{9.0f, 8.0f, 9.0f, 9.0f},
                                                          pieceVocabulary, Script::cyrillic);
    ASSERT_TRUE(boundary);
    EXPECT_EQ(boundary->tokenId, 10); // ties keep the earlier of 10 and 9
}

// The order of the ids decides, not their size: 8 stands before 7 and wins. Two equal logits share
// the probability, hence 0.5.
TEST(TokenLanguageFilterTests, TiesKeepTheEarlierCandidate) {
    EXPECT_EQ(TokenLanguageFilter::filterTopK(std::vector<int>{8, 7}, std::vector<float>{2.0f, 2.0f},
                                              pieceVocabulary, Script::latin),
              (TokenLanguageFilter::Result{8, 0.5f}));
}

// Infinite or NaN logits can turn softmax arithmetic into NaN, which would also fail an equality
// check. A token must still be chosen by plain comparison, with 0 as its probability.
TEST(TokenLanguageFilterTests, NonFiniteLogitsGiveProbabilityZero) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> logits;
        int chosen;
    };
    // Both ids are Latin, so the logits alone decide. Two equal infinities count as a tie and keep
    // 7, and a NaN in second place does not displace it either, since comparisons with NaN are
    // false.
    const std::vector<Case> cases{
        {{infinity, 1.0f}, 7}, // the chosen token itself
        {{1.0f, infinity}, 8}, {{-infinity, -infinity}, 7},
        {{nan, 1.0f}, 7}, // nothing compares greater than the first
        {{1.0f, nan}, 7},
    };
    for (const Case& c : cases) {
        const auto result =
            TokenLanguageFilter::filterTopK(std::vector<int>{7, 8}, c.logits, pieceVocabulary, Script::latin);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, (TokenLanguageFilter::Result{c.chosen, 0.0f}))
            << c.logits[0] << ", " << c.logits[1];
    }
    // An infinite logit of a rejected candidate still decides the probability.
    EXPECT_EQ(TokenLanguageFilter::filterTopK(std::vector<int>{5, 7}, std::vector<float>{infinity, 1.0f},
                                              pieceVocabulary, Script::latin),
              (TokenLanguageFilter::Result{7, 0.0f}));
}

} // namespace
} // namespace sonqua
