/*
 * Pins down the text rules that matching rests on: how a phrase is normalized, how similar two
 * phrases are, which forms a term can appear in, and how a capital is carried to a replacement.
 * Forms and the vocabulary-wide set are built from normalized text, so a change to normalization
 * also changes which aliases count as duplicates. The rules are exercised on text alone, without
 * audio scores.
 */
#include "Sonqua/Vocabulary/RescorerText.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"

namespace sonqua {
namespace {

using tamsel::testing::vocabularyOf;
using Form = NormalizedForm;

// Punctuation is removed without leaving a space, so "a.b" becomes one word, while runs of spaces
// shrink to one. The ASCII apostrophe and hyphen stay, but the curly apostrophe goes. The
// lowercase of "İ" remains two code points because Unicode has no composed form for it.
TEST(RescorerTextTests, NormalizesForSimilarity) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"  Hello,   World! ", "hello world"},
        {"Don't-Stop", "don't-stop"},
        {"a.b", "ab"},
        {"hello,world", "helloworld"},
        {"hello , world", "hello world"},
        {"x\ty\nz", "x y z"},
        // Other breaks and spaces are dropped like punctuation: they join their neighbours.
        {"a\u00A0b", "ab"},
        {"a\rb", "ab"},
        {"it\u2019s", "its"},
        {"?!., ;", ""},
        {"", ""},
        {"CAFÉ", "café"},
        // Combining marks stay; the result is composed.
        {"Cafe\u0301", "café"},
        {"İ", "i\u0307"},
        {"Ⅻ ½ ٣", "ⅻ ½ ٣"},
    };
    for (const auto& [text, normalized] : cases) {
        EXPECT_EQ(RescorerText::normalizeForSimilarity(text), normalized) << text;
    }
}

// The score is 1 minus the edit distance over the longer length in characters, ignoring case.
// "Kitten" and "sitting" differ by 3 edits in 7, giving 0.571. Accented "café" against "cafe" is
// one change in 4, 0.75; counting the combining mark separately would give 0.8. Two empty texts
// are equal, which also avoids dividing by zero.
TEST(RescorerTextTests, SimilarityOverCharacters) {
    struct Case {
        std::string_view first, second;
        float similarity;
    };
    const std::vector<Case> cases{
        {"Kitten", "sitting", 1.0f - 3.0f / 7.0f},
        {"ABC", "abc", 1.0f},
        {"", "", 1.0f},
        {"", "a", 0.0f},
        {"a", "", 0.0f},
        // A combining mark adds no character and compares as its precomposed form.
        {"cafe\u0301", "café", 1.0f},
        {"cafe\u0301", "cafe", 0.75f},
        {"open ai", "openai", 1.0f - 1.0f / 7.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(RescorerText::stringSimilarity(c.first, c.second), c.similarity)
            << c.first << " / " << c.second;
    }
}

// A form holds the normalized text, its word count and the alias spelling, which is nullopt for
// the term itself. "GPT-4" counts as one word because the hyphen stays. Text that normalizes to
// nothing yields no form, but the aliases of such a term still count.
TEST(RescorerTextTests, NormalizedFormsOfATermAndItsAliases) {
    EXPECT_EQ(RescorerText::normalizedForms("GPT-4", {"gpt 4", "GPT-4", "?!"}),
              (std::vector<Form>{{"gpt-4", 1, std::nullopt}, {"gpt 4", 2, "gpt 4"}}));
    // An alias keeps the spelling it was given; a later alias that normalizes alike is dropped.
    EXPECT_EQ(RescorerText::normalizedForms("Tamsel", {"Tam Sel!", "tam sel"}),
              (std::vector<Form>{{"tamsel", 1, std::nullopt}, {"tam sel", 2, "Tam Sel!"}}));
    EXPECT_EQ(RescorerText::normalizedForms("...", {"Kube"}), (std::vector<Form>{{"kube", 1, "Kube"}}));
}

TEST(RescorerTextTests, FormsGatherAliasesOfTermsThatDifferOnlyInCase) {
    const CustomVocabularyTerm term("Kubernetes", std::nullopt, std::vector<std::string>{"kube"});
    const auto vocabulary = vocabularyOf({
        CustomVocabularyTerm("kubernetes", std::nullopt, std::vector<std::string>{"k8s", "cube readies"}),
        term,
        CustomVocabularyTerm("Kubectl", std::nullopt, std::vector<std::string>{"cube control"}),
    });
    const tamsel::testing::LetterRescorerFactory factory;
    const VocabularyRescorer rescorer = factory.make(vocabulary);
    // Aliases follow vocabulary order, so those of the lowercase entry come before the term's own
    // "kube". "Kubectl" differs by more than case and adds nothing here, though it does appear in
    // the set below.
    EXPECT_EQ(RescorerText::buildNormalizedForms(term, rescorer.vocabulary()),
              (std::vector<Form>{{"kubernetes", 1, std::nullopt},
                                 {"k8s", 1, "k8s"},
                                 {"cube readies", 2, "cube readies"},
                                 {"kube", 1, "kube"}}));
    EXPECT_EQ(RescorerText::buildVocabularyNormalizedSet(rescorer.vocabulary()),
              (std::unordered_set<std::string>{"kubernetes", "k8s", "cube readies", "kube", "kubectl",
                                               "cube control"}));
    EXPECT_TRUE(RescorerText::buildVocabularyNormalizedSet(
                    vocabularyOf({CustomVocabularyTerm("!!", std::nullopt, std::vector<std::string>{"?"})}))
                    .empty());
}

// Only the first character is raised and the rest stays as given, so "iPhone" becomes "IPhone".
// Uppercasing can lengthen the text, as "ß" turns into "SS", and a leading digit is left alone.
TEST(RescorerTextTests, CarriesACapitalOver) {
    struct Case {
        std::string_view original, replacement, expected;
    };
    const std::vector<Case> cases{
        {"Open", "openai", "Openai"},     {"open", "openai", "openai"},
        {"Iphone", "iPhone", "IPhone"},   {"Gpt", "GPT", "GPT"},
        {"", "openai", "openai"},         {"Open", "", ""},
        {"Strasse", "ßtraße", "SStraße"}, {"Élan", "élan", "Élan"},
        {"Open", "3com", "3com"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RescorerText::preserveCapitalization(c.original, c.replacement), c.expected)
            << c.original << " -> " << c.replacement;
    }
}

} // namespace
} // namespace sonqua
