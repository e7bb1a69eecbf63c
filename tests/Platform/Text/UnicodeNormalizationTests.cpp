/*
 * Checks the four Unicode normalization forms and two comparisons that look past differences in
 * composition: one for equality, one for order. The canonical forms keep compatibility characters
 * such as ligatures, and the comparisons follow them in that.
 */
#include "Platform/Text/UnicodeNormalization.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UnicodeNormalizationTests, ProducesEachForm) {
    struct Case {
        std::string text;
        NormalizationForm form;
        std::string expected;
    };
    // One half comes apart into 1, the fraction slash U+2044 and 2, not an ASCII slash. An
    // ill-formed byte becomes U+FFFD instead of making the call fail.
    const std::vector<Case> cases{
        {"e\u0301", NormalizationForm::nfc, "\u00E9"},
        {"\u00E9", NormalizationForm::nfd, "e\u0301"},
        {"\uFB01", NormalizationForm::nfc, "\uFB01"}, // compatibility ligature survives canonical forms
        {"\uFB01", NormalizationForm::nfkc, "fi"},
        {"\u00BD", NormalizationForm::nfkd, "1\u20442"},
        {"q\u0307\u0323", NormalizationForm::nfd, "q\u0323\u0307"}, // marks reordered by combining class
        {"plain ascii", NormalizationForm::nfkd, "plain ascii"},
        {"a\xFF", NormalizationForm::nfc, "a\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalized(c.text, c.form), c.expected) << c.text;
    }
}

TEST(UnicodeNormalizationTests, ComparesUnderCanonicalEquivalence) {
    EXPECT_TRUE(canonicallyEquivalent("caf\u00E9", "cafe\u0301"));
    // The dot below has a lower combining class than the dot above, so both orders normalize to
    // the dot below first.
    EXPECT_TRUE(canonicallyEquivalent("q\u0307\u0323", "q\u0323\u0307"));
    EXPECT_TRUE(canonicallyEquivalent("\u212B", "\u00C5")); // angstrom sign and A with ring
    EXPECT_TRUE(canonicallyEquivalent("", ""));
    EXPECT_FALSE(canonicallyEquivalent("\uFB01", "fi"));
    EXPECT_FALSE(canonicallyEquivalent("e", "e\u0301"));
    EXPECT_FALSE(canonicallyEquivalent("abc", "abd"));
}

// Composing first changes the order: e with a combining acute becomes U+00E9, which is above f,
// while a bare e would sort before it.
TEST(UnicodeNormalizationTests, OrdersTextByTheCodePointsOfItsComposedForm) {
    EXPECT_EQ(compareCodePoints("abc", "abd"), std::strong_ordering::less);
    EXPECT_EQ(compareCodePoints("b", "B"), std::strong_ordering::greater); // no case folding
    EXPECT_EQ(compareCodePoints("cafe\u0301", "caf\u00E9"), std::strong_ordering::equal);
    // U+00E9 sorts after "f", U+1F600 after U+FFFD: code points, not UTF-16 units.
    EXPECT_EQ(compareCodePoints("e\u0301", "f"), std::strong_ordering::greater);
    // In UTF-16 the emoji starts with the unit D83D, which is below FFFD, so comparing units would
    // turn this result round.
    EXPECT_EQ(compareCodePoints("\U0001F600", "\uFFFD"), std::strong_ordering::greater);
    EXPECT_EQ(compareCodePoints("", "a"), std::strong_ordering::less);
}

} // namespace
} // namespace platform
