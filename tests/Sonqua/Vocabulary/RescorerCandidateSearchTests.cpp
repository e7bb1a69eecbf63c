/*
 * Checks how vocabulary terms are found for recognized words, from the edit-distance tree up to a
 * whole rescoring run. The tree tests look at raw distances and at the radius a search may use.
 * The fixture then builds rescorers over small vocabularies and asks their candidate search for
 * matches to a word and the words after it, with and without the tree. The last test sends
 * complete scenes through the rescorer, first to list what is proposed and then to see a
 * replacement reach the text.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Vocabulary/BKTree.h"
#include "Sonqua/Vocabulary/CandidateSearch.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"

namespace sonqua {
namespace {

using tamsel::testing::LetterTokens;
using tamsel::testing::RescoringScene;
using tamsel::testing::vocabularyOf;

// The ids come from the letter table, lower-cased and with a boundary mark before each word, so
// "Open Source" carries two marks. The display text keeps its capitals.
CustomVocabularyTerm searchTerm(const std::string& text) {
    return CustomVocabularyTerm(text, std::nullopt, std::nullopt, std::nullopt, LetterTokens::of(text));
}

// Sorting makes the comparison independent of the order in which the tree is walked. Capitals sort
// before small letters, hence "Kube/0" ahead of "cube/1" in the expected lists.
std::vector<std::string> keysOf(const std::vector<BKTree::SearchResult>& results) {
    std::vector<std::string> keys;
    for (const auto& result : results) {
        keys.push_back(result.term.text() + "/" + std::to_string(result.distance));
    }
    std::ranges::sort(keys);
    return keys;
}

TEST(BKTreeTests, FindsEveryKeyWithinTheDistance) {
    const BKTree tree({searchTerm("Kube"), searchTerm("kube"), searchTerm("cube"), searchTerm("Kubernetes"),
                       searchTerm("tube"), searchTerm("kubectl")});
    EXPECT_EQ(tree.count(), 6);
    EXPECT_FALSE(tree.isEmpty());
    // Equal keys are both kept; distance 0 finds exactly the keys equal to the lower-cased query.
    EXPECT_EQ(keysOf(tree.search("KUBE", 0)), (std::vector<std::string>{"Kube/0", "kube/0"}));
    // "cube" and "tube" each differ from the query by one substituted letter. "kubectl" needs
    // three added letters and stays out.
    EXPECT_EQ(keysOf(tree.search("kube", 1)),
              (std::vector<std::string>{"Kube/0", "cube/1", "kube/0", "tube/1"}));
    // One substitution, i for e, separates the query from the lower-cased key, so the distance is
    // 1 although 2 was allowed.
    EXPECT_EQ(keysOf(tree.search("kubernetis", 2)), std::vector<std::string>{"Kubernetes/1"});
    EXPECT_TRUE(BKTree({}).isEmpty());
    EXPECT_TRUE(BKTree({}).search("kube", 3).empty());
}

TEST(BKTreeTests, SearchRadiiGrowWithTheWordAndAreCapped) {
    // minSimilarity 0.52: tolerance 0.48.
    EXPECT_EQ(CandidateSearch::bkSearchRadius(3, 0.48f, 3), 1);
    // Length times tolerance gives the radius before the cap: 7 × 0.48 = 3.36 gives 3, and 5 ×
    // 0.48 = 2.4 gives 2. For 10 letters 4.8 is cut to the cap of 3.
    EXPECT_EQ(CandidateSearch::bkSearchRadius(7, 0.48f, 3), 3);
    EXPECT_EQ(CandidateSearch::bkSearchRadius(10, 0.48f, 3), 3);
    EXPECT_EQ(CandidateSearch::bkSearchRadius(5, 0.48f, 3), 2);
}

class RescorerCandidateSearchTest : public ::testing::Test {
protected:
    tamsel::testing::LetterRescorerFactory factory;

    // Writes each match as term, span length and similarity in percent. Adding 0.5 before the cast
    // rounds to the nearest percent, so a float just under 0.75 still reads 75.
    static std::vector<std::string> described(const std::vector<CandidateMatch>& matches) {
        std::vector<std::string> texts;
        for (const auto& match : matches) {
            texts.push_back(match.term.text() + " " + std::to_string(match.spanLength) + " " +
                            std::to_string(static_cast<int>(match.similarity * 100 + 0.5f)));
        }
        return texts;
    }
};

TEST_F(RescorerCandidateSearchTest, ConcatenationsAndPhrasesFindTerms) {
    const auto vocabulary =
        vocabularyOf({searchTerm("OpenAI"), searchTerm("Open Source"), searchTerm("abcdef")});
    // The tree and the linear scan must agree on these results, so each expectation runs for both.
    for (const bool useTree : {false, true}) {
        const VocabularyRescorer rescorer = factory.make(vocabulary).withBKTree(useTree);
        // "open" and "ai" joined give "openai", equal to the term apart from case, hence a
        // similarity of 1 over two words.
        const auto matches =
            rescorer.candidateSearch().findCandidateTermsForWord("open", {"ai"}, 0.52f, std::nullopt);
        ASSERT_FALSE(matches.empty()) << useTree;
        EXPECT_EQ(matches[0].term.text(), "OpenAI");
        EXPECT_EQ(matches[0].spanLength, 2);
        EXPECT_FLOAT_EQ(matches[0].similarity, 1.0f);
        EXPECT_EQ(described(rescorer.candidateSearch().findCandidateTermsForWord("open", {"source"}, 0.52f,
                                                                                 std::nullopt))[0],
                  "Open Source 2 100")
            << useTree;
        // Concatenations under 6 characters never make a three-word span ("abcd" would reach 0.54).
        for (const auto& match :
             rescorer.candidateSearch().findCandidateTermsForWord("ab", {"c", "d"}, 0.5f, std::nullopt)) {
            EXPECT_NE(match.spanLength, 3) << useTree;
        }
        EXPECT_TRUE(
            rescorer.candidateSearch().findCandidateTermsForWord("", {"ai"}, 0.52f, std::nullopt).empty());
    }
    const VocabularyRescorer linear = factory.make(vocabulary);
    // The three words join to exactly six characters, the shortest concatenation that may span
    // three words. The low threshold admits weaker matches as well, so only the first, best one is
    // compared.
    EXPECT_EQ(described(linear.candidateSearch().findCandidateTermsForWord("abc", {"de", "f"}, 0.3f,
                                                                           std::nullopt))[0],
              "abcdef 3 100");
}

TEST_F(RescorerCandidateSearchTest, TiesKeepLongerSpansFirstThenVocabularyOrder) {
    const VocabularyRescorer rescorer =
        factory.make(vocabularyOf({searchTerm("kubx"), searchTerm("kuby"), searchTerm("kubz")}));
    // Each term differs from "kube" in one letter of four, so all three score 0.75 and only the
    // vocabulary order can separate them.
    EXPECT_EQ(described(rescorer.candidateSearch().findCandidateTermsForWord("kube", {}, 0.5f, std::nullopt)),
              (std::vector<std::string>{"kubx 1 75", "kuby 1 75", "kubz 1 75"}));
}

TEST_F(RescorerCandidateSearchTest, TheWordCentricPassProposesAndReplaces) {
    VocabularyRescorer rescorer =
        factory.make(vocabularyOf({searchTerm("Opens"), searchTerm("Thee")})).withBKTree(true);
    // Collects the phrase of each evaluated candidate, whether or not it won. The scene favours
    // blanks throughout, so the list shows what the search proposed and does not depend on the
    // audio. The rescorer is captured by reference.
    const auto phrases = [&](const std::string& transcript) {
        const RescoringScene scene = RescoringScene::of(transcript);
        std::vector<std::string> proposed;
        for (const auto& evidence :
             rescorer
                 .ctcTokenEvaluateCandidates(scene.transcript, scene.tokenTimings, scene.logProbs,
                                             RescoringScene::frameDuration, 4.5f, 0.5, 0.5f)
                 .candidates) {
            EXPECT_EQ(evidence.origin, CandidateOrigin::wordCentric);
            EXPECT_EQ(evidence.matchedAlias, std::nullopt);
            proposed.push_back(evidence.basePhrase);
        }
        return proposed;
    };
    // The word alone (0.8), then the concatenation and the phrase of two words.
    EXPECT_EQ(phrases("we use open ai"), (std::vector<std::string>{"open", "open ai", "open ai"}));
    // An empty normalized word after "open" leaves it only its own span.
    EXPECT_EQ(phrases("we use open . ai"), std::vector<std::string>{"open"});
    // A stopword is never replaced.
    EXPECT_EQ(phrases("the"), std::vector<std::string>{});

    rescorer = factory.make(vocabularyOf({searchTerm("OpenAI")})).withBKTree(true);
    // Word 2 starts at frame 24 and its tokens one frame later. The boundary mark and six letters
    // fill frames 25 to 31, inside the twelve frames of "open", so the audio supports the joined
    // term.
    const RescoringScene scene = RescoringScene::of("we use open ai", {{2, LetterTokens::of("openai")}});
    const auto output = rescorer.ctcTokenRescore(scene.transcript, scene.tokenTimings, scene.logProbs,
                                                 RescoringScene::frameDuration, 4.5f, 0.5, 0.5f);
    EXPECT_EQ(output.text, "we use OpenAI");
    EXPECT_TRUE(output.wasModified);
}

} // namespace
} // namespace sonqua
