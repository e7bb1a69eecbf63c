#include "Sonqua/Shared/StringUtils.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(StringUtilsTests, StringDistanceCountsUserPerceivedCharacters) {
    struct Case {
        std::string first;
        std::string second;
        int distance;
    };
    const std::vector<Case> cases{
        {"", "", 0},
        {"", "abc", 3},
        {"abc", "", 3},
        {"kitten", "mitten", 1},
        {"kitten", "sitting", 3},
        {"ab", "ba", 2},                       // no transposition step
        {"caf\u00E9", "cafe\u0301", 0},        // precomposed and combining accent are equal
        {"q\u0307\u0323", "q\u0323\u0307", 0}, // marks in either canonical order
        {"\u00E9", "e", 1},
        {"\U0001F44D\U0001F3FD", "a", 1},                    // emoji with skin tone is one character
        {"\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7", 1}, // one flag for another
        {"\u043C\u0438\u0440", "\u043C\u0456\u0440", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::levenshteinDistance(c.first, c.second), c.distance)
            << c.first << " / " << c.second;
        EXPECT_EQ(StringUtils::levenshteinDistance(c.second, c.first), c.distance)
            << c.second << " / " << c.first;
        // Prepared once, as a pass over many pairs does.
        const StringUtils::CanonicalText first(c.first);
        const StringUtils::CanonicalText second(c.second);
        EXPECT_EQ(StringUtils::levenshteinDistance(first, second), c.distance)
            << c.first << " / " << c.second;
        EXPECT_EQ(StringUtils::levenshteinDistance(second, first), c.distance)
            << c.second << " / " << c.first;
    }
}

// Characters of several code points are told apart by their whole text, and long texts are measured
// as short ones are.
TEST(StringUtilsTests, PreparedTextsCompareEveryCharacterWhole) {
    struct Case {
        std::string first;
        std::string second;
        int distance;
    };
    const std::string longWord(100, 'a');
    const std::vector<Case> cases{
        {"e\u0301e\u0300", "e\u0300e\u0301", 2},             // same base letter, different marks
        {"\U0001F44D\U0001F3FD", "\U0001F44D\U0001F3FF", 1}, // skin tones
        {longWord, longWord + "b", 1},
        {longWord, std::string(100, 'b'), 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::levenshteinDistance(StringUtils::CanonicalText(c.first),
                                                   StringUtils::CanonicalText(c.second)),
                  c.distance)
            << c.first << " / " << c.second;
        EXPECT_EQ(StringUtils::levenshteinDistance(c.first, c.second), c.distance)
            << c.first << " / " << c.second;
    }
}

TEST(StringUtilsTests, SequenceDistanceWorksOnAnyEquatableElements) {
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<int>{}, std::vector<int>{1, 2}), 2);
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<int>{1, 2, 3}, std::vector<int>{1, 3}), 1);
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<int>{1, 2}, std::vector<int>{2, 1}), 2);
    const std::array<int, 4> stored{4, 5, 6, 7};
    EXPECT_EQ(StringUtils::levenshteinDistance(std::span<const int>(stored).first(2), std::vector<int>{4, 9}),
              1);

    const std::vector<std::string> said{"the", "cat", "sat"};
    const std::vector<std::string> heard{"the", "hat", "sat", "down"};
    EXPECT_EQ(StringUtils::levenshteinDistance(said, heard), 2);
}

} // namespace
} // namespace sonqua
