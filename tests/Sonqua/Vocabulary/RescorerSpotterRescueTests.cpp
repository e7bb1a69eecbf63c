/*
 * Checks how a vocabulary term heard in the audio is matched to transcript words that may look
 * nothing like it. Each scene turns a transcript into token timings and log probabilities, with
 * chosen tokens spelled into the frames from a given word on. The fixture builds word timings from
 * those tokens, runs the rescue against a letter-based rescorer and reads the proposals back from
 * the evidence collector. A separate test calls the step that maps a detection's time span to word
 * indices directly, with hand-written timings.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/RescorerText.h"
#include "Sonqua/Vocabulary/RescorerWordTimings.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"

namespace sonqua {
namespace {

using tamsel::testing::LetterTokens;
using tamsel::testing::RescoringScene;
using tamsel::testing::vocabularyOf;
using Word = RescorerWordTiming;

class RescorerSpotterRescueTest : public ::testing::Test {
protected:
    tamsel::testing::LetterRescorerFactory factory;

    // The phrases the rescue proposes for a scene whose frames spell the terms' tokens at the given
    // words.
    std::vector<std::string> rescued(const std::string& transcript,
                                     const std::vector<std::pair<int, std::vector<int>>>& spelled,
                                     std::vector<CustomVocabularyTerm> terms) const {
        const RescoringScene scene = RescoringScene::of(transcript, spelled);
        const VocabularyRescorer rescorer = factory.make(vocabularyOf(std::move(terms)));
        CandidateEvidenceCollector collector;
        std::vector<PendingReplacement> pending;
        // The proposals are read from the collector, whose candidates carry both phrase and term;
        // the pending list is a required output that these tests do not inspect. The normalized
        // set comes from the rescorer's own vocabulary, so words that already read as a term are
        // recognised.
        rescorer.spotterRescue().collectSpotterAnchoredCandidates(
            RescorerWordTimings::buildWordTimings(scene.tokenTimings), scene.logProbs,
            RescoringScene::frameDuration, 4.5f, 0.5,
            RescorerText::buildVocabularyNormalizedSet(rescorer.vocabulary()), pending, &collector);
        std::vector<std::string> phrases;
        for (const auto& evidence : collector.candidates) {
            phrases.push_back(evidence.basePhrase + " -> " + evidence.canonicalTerm);
        }
        return phrases;
    }
};

// Takes the tokens apart from the text, so a term can be given a spelling that the audio matches
// less well than its text suggests.
CustomVocabularyTerm spelled(const std::string& text, std::vector<int> tokens) {
    return CustomVocabularyTerm(text, std::nullopt, std::nullopt, std::nullopt, std::move(tokens));
}

// Distance runs from the detection's centre to the word's centre. The span 0.4 to 0.6 is 0.4 s
// from alpha's centre at 0.1 and lands; 0.6 to 0.8 is 0.6 s away and does not, though the gap
// between the edges is only 0.4 s.
TEST_F(RescorerSpotterRescueTest, ADetectionOnNoWordLandsOnTheNearestWithinHalfASecond) {
    const VocabularyRescorer rescorer = factory.make(vocabularyOf({}));
    const std::vector<Word> words{{"alpha", 0.0, 0.2, std::nullopt}, {"beta", 2.0, 2.2, std::nullopt}};
    EXPECT_EQ(rescorer.spotterRescue().wordIndices(words, 0.4, 0.6, 0.5), std::vector<int>{0});
    EXPECT_EQ(rescorer.spotterRescue().wordIndices(words, 0.6, 0.8, 0.5), std::vector<int>{});
    EXPECT_EQ(rescorer.spotterRescue().wordIndices(words, 0.1, 2.1, 0.5), (std::vector<int>{0, 1}));
    // An empty span finds no word, even though its centre is only 0.4 s from alpha's.
    EXPECT_EQ(rescorer.spotterRescue().wordIndices(words, 0.5, 0.5, 0.5), std::vector<int>{});
    EXPECT_EQ(rescorer.spotterRescue().wordIndices({}, 0.0, 1.0, 0.5), std::vector<int>{});
}

TEST_F(RescorerSpotterRescueTest, WhatTheRescueProposes) {
    const std::vector<int> zephyr = LetterTokens::of("zephyr");
    // A gap of n gives each of the 7 tokens n + 1 frames: 14 frames for 1, 21 for 2 and 56 for 7.
    const auto over = [&](int gap) { return RescoringScene::stretched(zephyr, gap); };
    struct Case {
        const char* name;
        std::string transcript;
        std::vector<std::pair<int, std::vector<int>>> spelled;
        std::vector<CustomVocabularyTerm> terms;
        std::vector<std::string> proposed;
    };
    // In the last row the weaker spelling comes first in the vocabulary, so keeping whichever term
    // arrived first would fail.
    const std::vector<Case> cases{
        {"a detection on a word unlike the term",
         "send it to sapphire now",
         {{3, zephyr}},
         {spelled("Zephyr", zephyr)},
         {"sapphire -> Zephyr"}},
        // 7 tokens, each followed by 2 blanks: 21 frames from the word's second, into the next word.
        {"a detection over two words",
         "big sapphire stone",
         {{1, over(2)}},
         {spelled("Zephyr", zephyr)},
         {"sapphire stone -> Zephyr"}},
        {"a detection over five words", "k l m n o p", {{0, over(7)}}, {spelled("Zephyr", zephyr)}, {}},
        {"words that already read as a term",
         "send it to quartz now",
         {{3, zephyr}},
         {spelled("Zephyr", zephyr), spelled("Quartz", LetterTokens::of("quartz"))},
         {}},
        {"two stopwords", "to the sapphire", {{0, over(1)}}, {spelled("Zephyr", zephyr)}, {}},
        {"a stopword and a word",
         "the sapphire",
         {{0, over(2)}},
         {spelled("Zephyr", zephyr)},
         {"the sapphire -> Zephyr"}},
        // Both spellings land on the same word and span: only the better-scoring one is compared.
        {"repeats keep the higher score",
         "send sapphire",
         {{1, zephyr}},
         {spelled("zephyr", LetterTokens::of("zepxyr")), spelled("Zephyr", zephyr)},
         {"sapphire -> Zephyr"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rescued(c.transcript, c.spelled, c.terms), c.proposed) << c.name;
    }
}

} // namespace
} // namespace sonqua
