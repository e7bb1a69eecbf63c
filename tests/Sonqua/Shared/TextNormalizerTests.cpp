/*
 * Checks the path of a sentence through TextNormalizer: ambiguous words are swapped for
 * placeholder characters, the rest is normalized, and the words are put back. The same normalizer
 * is then applied to whole ASRResult values, and its custom rules are added and removed. Apart
 * from the static masking call, the tests work on the one shared() instance, so rules set in one
 * test would still be there in the next.
 */
#include "Sonqua/Shared/TextNormalizer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using sonqua::ASRResult;
using sonqua::TextNormalizer;
using Placeholders = std::map<char32_t, std::string>;

// Placeholders are numbered from U+E000 upward in reading order, and the map gives back the word
// in its original spelling, so "Dash" keeps its capital. Blanks collapse once an ambiguous word
// occurs, even if it ends up unmasked, as "plus" does; without one the text is returned unchanged.
TEST(TextNormalizerTest, MasksAmbiguousWordsThatAreContentWords) {
    struct Case {
        const char* name;
        std::string text;
        std::string masked;
        Placeholders placeholders;
    };
    const Case cases[] = {
        {"no ambiguous word: untouched, blanks included", "twenty  five ", "twenty  five ", {}},
        {"a noun", "the period was long", "the \uE000 was long", {{0xE000, "period"}}},
        {"two masked words",
         "the period and the dash",
         "the \uE000 and the \uE001",
         {{0xE000, "period"}, {0xE001, "dash"}}},
        {"a lone word is never masked", "period", "period", {}},
        {"spoken punctuation is not masked", "hello world period", "hello world period", {}},
        {"a conjunction stays, blanks collapse", " two  plus three ", "two plus three", {}},
        {"a noun, blanks collapse", "a  dash", "a \uE000", {{0xE000, "dash"}}},
        {"capitalised", "the Dash was long", "the \uE000 was long", {{0xE000, "Dash"}}},
        {"a placeholder the text holds is skipped",
         "\uE000 and the period",
         "\uE000 and the \uE001",
         {{0xE001, "period"}}},
    };
    for (const Case& c : cases) {
        const auto masked = TextNormalizer::maskAmbiguousWords(c.text);
        EXPECT_EQ(masked.text, c.masked) << c.name;
        EXPECT_EQ(masked.placeholders, c.placeholders) << c.name;
    }
}

TEST(TextNormalizerTest, SentenceNormalizationRestoresMaskedWords) {
    const TextNormalizer& normalizer = TextNormalizer::shared();
    EXPECT_EQ(normalizer.normalizeSentence("the Period lasted twenty five minutes"),
              "the Period lasted 25 minutes");
    EXPECT_EQ(normalizer.normalizeSentence("the period lasted twenty five minutes", 4),
              "the period lasted 25 minutes");
    // A closing "period" is left unmasked, so it is read as punctuation, and the blank before it
    // remains.
    EXPECT_EQ(normalizer.normalizeSentence("hello world period"), "hello world .");
    EXPECT_EQ(normalizer.normalize("twenty five"), "25");
    // Text the library cannot read comes back as given.
    EXPECT_EQ(normalizer.normalizeSentence("bad \xFF  period here"), "bad \xFF  period here");
    // The byte FF occurs in no well-formed UTF-8 text. In the sentence case above, the double
    // blank must survive too, so no blank collapsing may show in what is returned.
    EXPECT_EQ(normalizer.normalize("bad \xFF"), "bad \xFF");
}

// An unchanged text must give back an equal result, metrics included. When the text changes,
// performanceMetrics is dropped while confidence, duration and the token timings stay as they
// were, the timings still carrying the old words.
TEST(TextNormalizerTest, ResultsKeepEverythingButAChangedText) {
    const TextNormalizer& normalizer = TextNormalizer::shared();
    ASRResult result;
    result.text = "hello there";
    result.confidence = 0.9f;
    result.duration = 2;
    result.performanceMetrics.emplace();
    result.tokenTimings = std::vector<sonqua::TokenTiming>{{"hello", 1, 0, 0.5, 0.9f}};
    EXPECT_EQ(normalizer.normalize(result), result);

    result.text = "it took twenty five minutes";
    ASRResult expected = result;
    expected.text = "it took 25 minutes";
    expected.performanceMetrics.reset();
    EXPECT_EQ(normalizer.normalize(result), expected);
}

TEST(TextNormalizerTest, CustomRulesAndVersion) {
    const TextNormalizer& normalizer = TextNormalizer::shared();
    // Rules live in the shared instance, so the count is meaningful only after clearing. The
    // removal further down leaves the rule set empty again.
    normalizer.clearRules();
    EXPECT_EQ(normalizer.ruleCount(), 0);
    normalizer.addRule("tamsel voice", "TamselVoice");
    // Spoken forms are compared without regard to case: this second rule takes the place of the
    // first, and the count stays at 1.
    normalizer.addRule("Tamsel Voice", "Tamsel Voice");
    EXPECT_EQ(normalizer.ruleCount(), 1);
    EXPECT_TRUE(normalizer.removeRule("TAMSEL VOICE"));
    EXPECT_FALSE(normalizer.removeRule("tamsel voice"));
    EXPECT_EQ(normalizer.version(), "0.3.0");
    EXPECT_EQ(normalizer.tnNormalize("25"), "twenty five");
}

} // namespace
