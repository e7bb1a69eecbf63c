/*
 * Checks the pass that goes through the vocabulary terms and looks for transcript words resembling
 * each one, then lets the audio decide. The same scene inputs feed two entry points: one returns
 * the rewritten text with its replacements, the other the evidence behind each candidate. Most of
 * the rules are covered by a table that compares proposed phrases in order, while separate tests
 * cover a full replacement, the debug trace and missing input. Scenes without spelled tokens test
 * the text rules, since the weight lets each proposal win.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/RescoreOutput.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"

namespace sonqua {
namespace {

using tamsel::testing::LetterTokens;
using tamsel::testing::RescoringScene;
using tamsel::testing::vocabularyOf;

// The tokens come from the term's text alone, so an alias changes what the text matches but not
// what is scored against the audio. An empty alias list becomes nullopt, the same as a term
// declared without aliases.
CustomVocabularyTerm termOf(const std::string& text, std::vector<std::string> aliases = {}) {
    return CustomVocabularyTerm(
        text, std::nullopt, aliases.empty() ? std::nullopt : std::optional<std::vector<std::string>>(aliases),
        std::nullopt, LetterTokens::of(text));
}

class RescorerTermCentricTest : public ::testing::Test {
protected:
    tamsel::testing::LetterRescorerFactory factory;

    // The phrases proposed for replacement, in proposal order; the weight lets every proposal win.
    std::vector<std::string> proposedPhrases(const std::string& transcript,
                                             std::vector<CustomVocabularyTerm> terms,
                                             float minSimilarity) const {
        const RescoringScene scene = RescoringScene::of(transcript);
        const auto evidence =
            factory.make(vocabularyOf(std::move(terms)))
                .ctcTokenEvaluateCandidates(scene.transcript, scene.tokenTimings, scene.logProbs,
                                            RescoringScene::frameDuration, 4.5f, 0.5, minSimilarity);
        std::vector<std::string> phrases;
        for (const auto& candidate : evidence.candidates) {
            phrases.push_back(candidate.basePhrase);
        }
        return phrases;
    }
};

// One changed letter in ten gives a similarity of 0.90, enough for the 0.85 minimum. The frames of
// word 2 spell the term rather than the transcript's word, so the audio favours the replacement.
TEST_F(RescorerTermCentricTest, AMisrecognizedTermIsReplacedWhereTheAudioFavoursIt) {
    const RescoringScene scene =
        RescoringScene::of("deploy to kubernetis today", {{2, LetterTokens::of("kubernetes")}});
    const VocabularyRescorer rescorer = factory.make(vocabularyOf({termOf("Kubernetes")}));
    const auto output = rescorer.ctcTokenRescore(scene.transcript, scene.tokenTimings, scene.logProbs,
                                                 RescoringScene::frameDuration, 4.5f, 0.5, 0.85f);
    EXPECT_EQ(output.text, "deploy to Kubernetes today");
    EXPECT_TRUE(output.wasModified);
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0].originalWord, "kubernetis");
    EXPECT_EQ(output.replacements[0].replacementWord, "Kubernetes");

    // Evaluating the same scene must describe the replacement that the rescoring made, including
    // that it was applied.
    const auto evidence =
        rescorer.ctcTokenEvaluateCandidates(scene.transcript, scene.tokenTimings, scene.logProbs,
                                            RescoringScene::frameDuration, 4.5f, 0.5, 0.85f);
    EXPECT_EQ(evidence.baseWords, (std::vector<std::string>{"deploy", "to", "kubernetis", "today"}));
    ASSERT_EQ(evidence.candidates.size(), 1u);
    // The range counts UTF-8 bytes: "deploy to " takes 10, and the 10 letters of "kubernetis" end
    // at 20.
    EXPECT_EQ(evidence.candidates[0].baseTextUTF8Range, (HalfOpenRange{10, 20}));
    EXPECT_EQ(evidence.candidates[0].legacyOutcome, LegacyApplicationOutcome::applied);
    EXPECT_EQ(evidence.candidates[0].origin, CandidateOrigin::termCentricSingleWord);
}

TEST_F(RescorerTermCentricTest, TheDebugTraceFollowsThePass) {
    const RescoringScene scene =
        RescoringScene::of("deploy to kubernetis today", {{2, LetterTokens::of("kubernetes")}});
    const VocabularyRescorer rescorer = factory.make(vocabularyOf({termOf("Kubernetes")}));
    {
        // This log lives in its own scope, so it is gone before the second one starts collecting.
        const tamsel::testing::RecognizerLog log("VocabularyRescorer");
        rescorer.ctcTokenRescore(scene.transcript, scene.tokenTimings, scene.logProbs,
                                 RescoringScene::frameDuration, 4.5f, 0.5, 0.85f);
        EXPECT_TRUE(log.messages().empty());
    }
    const tamsel::testing::RecognizerLog log("VocabularyRescorer");
    rescorer.withDebugMode(true).ctcTokenRescore(scene.transcript, scene.tokenTimings, scene.logProbs,
                                                 RescoringScene::frameDuration, 4.5f, 0.5, 0.85f);
    // The text is compared exactly, so a change to wording, order or rounding breaks this test.
    // The 48 frames give 12 to each of the 4 words, so word 2 covers frames 24 to 36, or 0.96 to
    // 1.44 s. The 11 tokens are the 10 letters and a word boundary. Each figure is rounded by
    // itself, which is why -0.11 and 7.03 are shown adding up to 6.93.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "=== VocabularyRescorer (Constrained CTC - Term-Centric) ===",
                  "Words: 4, Frames: 48",
                  "Frame duration: 0.0400s",
                  "CBW: 4.5, Margin: 0.5s, MinSimilarity: 0.85",
                  "    [STOPWORD] 'to' is a stopword, skipping replacement with 'Kubernetes'",
                  "  'kubernetis' vs 'Kubernetes' (sim=0.90, span=1)",
                  "    TDT span: [0.96-1.44s]",
                  "    CTC('kubernetis'): -1.91",
                  "    CTC('Kubernetes' [boundary]): -0.11 + cbw=adaptive=7.03 (base=4.5, tokens=11) = 6.93",
                  "    -> REPLACE (vocab > original)",
                  "Final: deploy to Kubernetes today",
                  "Replacements: 1",
                  "===========================================",
              }));
}

TEST_F(RescorerTermCentricTest, NoWordsOrNoFramesLeaveTheTextAlone) {
    const VocabularyRescorer rescorer = factory.make(vocabularyOf({termOf("Kubernetes")}));
    // The double space shows that the input text is returned as it came and not joined again from
    // its words. Comparing whole outputs also requires the other fields to keep their defaults.
    const RescoringScene scene = RescoringScene::of("deploy  to kubernetis");
    const auto noFrames =
        rescorer.ctcTokenRescore(scene.transcript, scene.tokenTimings, {}, 0.04, 4.5f, 0.5, 0.5f);
    EXPECT_EQ(noFrames, (RescoreOutput{.text = "deploy  to kubernetis"}));
    const auto noWords =
        rescorer.ctcTokenRescore(scene.transcript, {}, scene.logProbs, 0.04, 4.5f, 0.5, 0.5f);
    EXPECT_EQ(noWords, (RescoreOutput{.text = "deploy  to kubernetis"}));
}

TEST_F(RescorerTermCentricTest, WhichWordsAreProposed) {
    struct Case {
        const char* name;
        std::string transcript;
        std::vector<CustomVocabularyTerm> terms;
        // Reaching this value is not always enough. "it" scores 0.67 against "Itt" but is a
        // stopword, and "ai" scores 0.67 against the alias "aim" but is too short for anything
        // except an exact match. In the other direction, "kube" scores only 0.4 against
        // "Kubernetes" and is proposed at 0.85 because it equals an alias.
        float minSimilarity;
        // Holds transcript phrases only, so a row does not show which term proposed them.
        std::vector<std::string> proposed;
    };
    // Two words meant for a one-word term are compared joined: "therapister" is 2 edits from
    // "therapist", 1 - 2/11 = 0.82, while "therapists" is 1 edit away, 0.90. "kubzzzzzes" scores
    // exactly 0.5 and is refused, although "netes" alone passes with 0.5, so compounds need more
    // than single words. Against a term of several words the space stays: "xxxn sxxrce" has 5
    // changes in 11 characters, 0.545, and "oxxn sxxrce" has 4, 0.64. The five-word form is
    // refused for its length in words, as its similarity is 1 - 1/23 = 0.96.
    const std::vector<Case> cases{
        {"a term under the minimum length", "the cot sat", {termOf("ca")}, 0.5f, {}},
        {"a term without tokens", "the kubernetis", {CustomVocabularyTerm("Kubernetes")}, 0.5f, {}},
        {"a word that is the term", "deploy kubernetes", {termOf("Kubernetes")}, 0.5f, {}},
        {"a word that is another term's alias",
         "deploy kubectl",
         {termOf("Kubernetes"), termOf("Kubecontrol", {"kubectl"})},
         0.5f,
         {"kubectl"}},
        {"a word that is the term's own alias",
         "deploy kube",
         {termOf("Kubernetes", {"kube"})},
         0.85f,
         {"kube"}},
        {"stopwords alone", "the it new", {termOf("Thee"), termOf("Itt"), termOf("Neww")}, 0.5f, {}},
        {"a compound with a multi-word stopword below 0.85",
         "the rapister",
         {termOf("Therapist")},
         0.85f,
         {}},
        {"a compound with a multi-word stopword at 0.85",
         "the rapists",
         {termOf("Therapist")},
         0.85f,
         {"the rapists"}},
        {"a compound at 0.5 with minSim 0.5", "kubzz zzzes", {termOf("Kubernetes")}, 0.5f, {}},
        // "netes" alone reaches 0.5 as well.
        {"a compound at 0.8", "kubzz netes", {termOf("Kubernetes")}, 0.5f, {"kubzz netes", "netes"}},
        {"a window at 0.545 with minSim 0.5", "xxxn sxxrce", {termOf("Open Source")}, 0.5f, {}},
        {"a window at 0.64", "oxxn sxxrce", {termOf("Open Source")}, 0.5f, {"oxxn sxxrce"}},
        {"a short word near an alias", "ai", {termOf("OpenAI", {"aim"})}, 0.52f, {}},
        {"a short word that is an alias", "ai", {termOf("OpenAI", {"ai"})}, 0.52f, {"ai"}},
        {"a five-word form", "one two three four fiv", {termOf("one two three four five")}, 0.5f, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proposedPhrases(c.transcript, c.terms, c.minSimilarity), c.proposed) << c.name;
    }
}

} // namespace
} // namespace sonqua
