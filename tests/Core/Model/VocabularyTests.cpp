#include "Core/Model/Vocabulary.h"

#include <gtest/gtest.h>

#include "Platform/Testing/WordListSpellChecker.h"

namespace tamsel {
namespace {

using platform::testing::WordListSpellChecker;

std::vector<VocabularyEntry>
entries(std::initializer_list<std::pair<std::string, std::optional<std::string>>> list) {
    std::vector<VocabularyEntry> result;
    for (const auto& [term, spoken] : list) {
        result.push_back(VocabularyEntry{platform::UUID::random(), term, spoken});
    }
    return result;
}

// Ordinary English words as far as these tests are concerned.
const WordListSpellChecker& checker() {
    static const WordListSpellChecker instance({"fold", "works", "we", "use", "daily", "link", "point", "is",
                                                "great", "zentrafolds", "open", "now", "more"});
    return instance;
}

struct ReplacementCase {
    const char* text;
    const char* expected;
};

void expectRewrites(const std::vector<VocabularyEntry>& vocabulary,
                    std::initializer_list<ReplacementCase> cases) {
    for (const ReplacementCase& c : cases) {
        EXPECT_EQ(Vocabulary::apply(c.text, vocabulary, checker()), c.expected) << c.text;
    }
}

TEST(VocabularyTests, ATermIsMatchedIgnoringCaseSpacingAndPunctuation) {
    expectRewrites(entries({{"Zentrafold", std::nullopt}}),
                   {
                       {"zentrafold", "Zentrafold"},
                       {"we use zentrafold, daily", "we use Zentrafold, daily"},
                       {"(zentrafold,)", "(Zentrafold,)"},
                       {"zentra fold works", "Zentrafold works"},
                       {"Zentra-fold works", "Zentrafold works"},
                   });
}

TEST(VocabularyTests, ANearMatchIsReplacedOnlyWhenAHeardWordIsNoOrdinaryWord) {
    expectRewrites(entries({{"Zentrafold", std::nullopt}}), {
                                                                {"sentra fold works", "Zentrafold works"},
                                                                {"zentrafolds works", "zentrafolds works"},
                                                            });
}

TEST(VocabularyTests, TheTermKeepsItsOwnSpellingAndOnlyGainsACapital) {
    expectRewrites(entries({{"LinkPoint", std::nullopt}}), {
                                                               {"open Link Point now", "open LinkPoint now"},
                                                               {"link point is great", "LinkPoint is great"},
                                                           });
    expectRewrites(entries({{"iPhone", std::nullopt}}), {{"Iphone is great", "IPhone is great"}});
}

TEST(VocabularyTests, SpokenFormsShortTermsAndCanonicalEquivalence) {
    expectRewrites(entries({{"Tamsel", "tam sell"}}), {{"open tam sell now", "open Tamsel now"}});
    // Four characters: exact matches only, however unusual the heard word.
    expectRewrites(entries({{"Tamz", std::nullopt}}), {{"tamz tamx", "Tamz tamx"}});
    expectRewrites(entries({{"Caf\u00E9", std::nullopt}}), {{"cafe\u0301 now", "Caf\u00E9 now"}});
}

TEST(VocabularyTests, TextWithoutAMatchOrWithoutUsableEntriesIsReturnedUnchanged) {
    expectRewrites(entries({{"!!!", "--"}}), {{"zentrafold !!!", "zentrafold !!!"}});
    expectRewrites(entries({{"Zentrafold", std::nullopt}}),
                   {
                       {"  \n\t ", "  \n\t "},
                       {"nothing to see here", "nothing to see here"},
                       {"", ""},
                   });
    EXPECT_EQ(Vocabulary::apply("zentrafold", {}, checker()), "zentrafold");
}

TEST(VocabularyTests, EarlierEntriesWinAndLongerWindowsComeFirst) {
    expectRewrites(entries({{"Zentrafold", std::nullopt}, {"ZENTRAFOLD", std::nullopt}}),
                   {{"zentrafold", "Zentrafold"}});
    // The two-word near match is replaced before the exact one-word match inside it is tried.
    expectRewrites(entries({{"Fold", std::nullopt}, {"Zentrafold", std::nullopt}}),
                   {{"sentra fold", "Zentrafold"}, {"we fold", "we Fold"}});
}

TEST(VocabularyTests, APunctuationTokenAtAWindowsEdgeIsKept) {
    expectRewrites(entries({{"Zentrafold", std::nullopt}}), {
                                                                {"zentrafold & more", "Zentrafold & more"},
                                                                {"( zentrafold", "( Zentrafold"},
                                                                {"zentra - fold", "Zentrafold"},
                                                            });
}

TEST(VocabularyTests, TheSpellCheckerIsAskedOncePerDistinctWord) {
    WordListSpellChecker counting({"zentrafolds"});
    EXPECT_EQ(Vocabulary::apply("zentrafolds zentrafolds", entries({{"Zentrafold", std::nullopt}}), counting),
              "zentrafolds zentrafolds");
    EXPECT_EQ(counting.checkedTexts(), std::vector<std::string>{"zentrafolds"});
}

TEST(VocabularyTests, AnAutomaticCorrectionMakesAWordUnusual) {
    WordListSpellChecker correcting({"sentra", "fold"}, {{"sentra", "sentry"}});
    EXPECT_EQ(Vocabulary::apply("sentra fold", entries({{"Zentrafold", std::nullopt}}), correcting),
              "Zentrafold");
}

TEST(VocabularyTests, TokensSplitAroundTheirWordAndDistancesCountCharacters) {
    EXPECT_EQ(Vocabulary::splitToken("(Zentrafold,)"), (Vocabulary::TokenParts{"(", "Zentrafold", ",)"}));
    EXPECT_EQ(Vocabulary::splitToken("don't"), (Vocabulary::TokenParts{"", "don't", ""}));
    EXPECT_EQ(Vocabulary::splitToken("--"), (Vocabulary::TokenParts{"--", "", ""}));
    EXPECT_EQ(Vocabulary::editDistance("kitten", "sitting"), 3);
    EXPECT_EQ(Vocabulary::editDistance("Kitten", "kitten"), 1);
    EXPECT_EQ(Vocabulary::editDistance("cafe\u0301", "caf\u00E9"), 0);
    EXPECT_EQ(Vocabulary::matchKey("Zentra-Fold's!"), "zentrafold's");
}

} // namespace
} // namespace tamsel
