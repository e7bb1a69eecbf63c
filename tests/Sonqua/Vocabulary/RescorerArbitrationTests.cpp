/*
 * Checks how competing word replacements are settled and then written back into a transcript. The
 * helpers build pending replacements by hand, so similarity, span and id are the only things that
 * vary. The first test feeds groups of them to the arbiter and compares who is accepted and who is
 * rejected. The second passes overlapping winners on to the finalizing step, which edits the word
 * list, the set of replaced indices and the evidence collector through the references and pointer
 * it is given.
 */
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/ReplacementArbiter.h"
#include "Sonqua/Vocabulary/RescoreOutput.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"

namespace sonqua {
namespace {

using Pending = PendingReplacement;
using Outcome = LegacyApplicationOutcome;

// The similarity is stored both in the candidate and in the pending entry, so the two cannot
// disagree, and the span length follows from the indices. The phrase and reason carry the id,
// which lets a test tell whose result reached the output. Scores keep their defaults.
Pending pendingOf(int id, std::vector<int> span, float similarity, std::string replacement) {
    Pending pending;
    pending.candidateID = id;
    pending.candidate.spanIndices = span;
    pending.candidate.spanLength = static_cast<int>(span.size());
    pending.candidate.similarity = similarity;
    pending.candidate.originalPhrase = "phrase " + std::to_string(id);
    pending.result.shouldReplace = true;
    pending.result.replacement = std::move(replacement);
    pending.result.reason = "reason " + std::to_string(id);
    pending.similarity = similarity;
    return pending;
}

// Keeps the order of acceptance, which the tests compare too. The id is dereferenced unchecked, so
// each accepted entry must have one.
std::vector<int> acceptedIDs(const ReplacementArbitration& arbitration) {
    std::vector<int> ids;
    for (const Pending& pending : arbitration.accepted) {
        ids.push_back(*pending.candidateID);
    }
    return ids;
}

TEST(RescorerArbitrationTests, BucketsThenShorterSpansThenSimilarityThenProposalOrder) {
    struct Case {
        const char* name;
        std::vector<Pending> pending;
        std::vector<int> accepted;
        std::set<int> rejected;
    };
    // Similarities are ranked by bucket before span length counts: 0.91 and 0.89 share a bucket,
    // so the shorter span wins, while 0.95 lies in a higher one and beats 0.89 despite its two
    // words. Between equal spans in one bucket the exact similarity decides, then the proposal
    // order.
    const std::vector<Case> cases{
        {"compound 0.91 against word 0.89, one bucket: the word",
         {pendingOf(0, {0, 1}, 0.91f, "x"), pendingOf(1, {0}, 0.89f, "y")},
         {1},
         {0}},
        {"compound 0.95 against word 0.89: the compound",
         {pendingOf(0, {0, 1}, 0.95f, "x"), pendingOf(1, {0}, 0.89f, "y")},
         {0},
         {1}},
        {"0.88 and 0.90 for one word: 0.90",
         {pendingOf(0, {0}, 0.88f, "x"), pendingOf(1, {0}, 0.90f, "y")},
         {1},
         {0}},
        {"a tie: the first proposed", {pendingOf(0, {0}, 0.9f, "x"), pendingOf(1, {0}, 0.9f, "y")}, {0}, {1}},
        {"disjoint spans both stay",
         {pendingOf(0, {0}, 0.6f, "x"), pendingOf(1, {2, 3}, 0.9f, "y")},
         {1, 0},
         {}},
    };
    for (const Case& c : cases) {
        const auto arbitration = ReplacementArbiter::arbitratePendingReplacements(c.pending, {});
        // The order matters here: in the disjoint case id 1 (0.9) is accepted before id 0 (0.6),
        // although it was proposed second.
        EXPECT_EQ(acceptedIDs(arbitration), c.accepted) << c.name;
        EXPECT_EQ(arbitration.rejectedCandidateIDs, c.rejected) << c.name;
    }
    // Occupied words refuse every candidate touching them.
    EXPECT_TRUE(ReplacementArbiter::arbitratePendingReplacements({pendingOf(0, {1, 2}, 1.0f, "x")}, {2})
                    .accepted.empty());
}

TEST(RescorerArbitrationTests, FinalizingRebuildsTheTextAndReconcilesTheEvidence) {
    const tamsel::testing::LetterRescorerFactory factory;
    const VocabularyRescorer rescorer = factory.make(tamsel::testing::vocabularyOf({}));
    std::vector<ModifiedWord> words{{"open", 0, 1}, {"ai", 1, 2}, {"rocks", 2, 3}};
    std::set<int> replaced;
    std::vector<RescoringResult> replacements;
    CandidateEvidenceCollector collector;
    // Both candidates enter as applied, since each won its own comparison. Only arbitration can
    // show that they claim the same word.
    for (int id = 0; id < 2; ++id) {
        collector.candidates.push_back(
            {.candidateID = id, .comparisonPassed = true, .legacyOutcome = Outcome::applied});
    }
    collector.candidates.push_back({.candidateID = 2, .legacyOutcome = Outcome::rejectedByComparison});
    const auto output = ReplacementArbiter::finalizeReplacements(
        {pendingOf(0, {0, 1}, 0.95f, "OpenAI"), pendingOf(1, {1}, 0.9f, "AI")}, words, replaced, replacements,
        &collector);
    // A two-word span leaves a word fewer and no double spaces.
    EXPECT_EQ(output.text, "OpenAI rocks");
    EXPECT_TRUE(output.wasModified);
    // Both indices of the winning span count as replaced, not just the one that received the new
    // text.
    EXPECT_EQ(replaced, (std::set<int>{0, 1}));
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0], (RescoringResult{.originalWord = "phrase 0",
                                                       .originalScore = 0,
                                                       .replacementWord = "OpenAI",
                                                       .replacementScore = 0,
                                                       .shouldReplace = true,
                                                       .reason = "reason 0"}));
    // Overlap changes only the outcome of candidate 1. Its comparison stays recorded as passed,
    // and candidate 2, which was not pending, keeps its earlier rejection.
    EXPECT_EQ(collector.candidates[0].legacyOutcome, Outcome::applied);
    EXPECT_EQ(collector.candidates[1].legacyOutcome, Outcome::supersededByOverlap);
    EXPECT_TRUE(collector.candidates[1].comparisonPassed);
    EXPECT_EQ(collector.candidates[2].legacyOutcome, Outcome::rejectedByComparison);

    // Nothing to apply: the words joined by single spaces, not modified.
    std::vector<ModifiedWord> plain{{"a", 0, 1}, {"b", 1, 2}};
    std::set<int> none;
    std::vector<RescoringResult> empty;
    // Without a collector there is no evidence to reconcile, and the text is still built.
    const auto unchanged = ReplacementArbiter::finalizeReplacements({}, plain, none, empty, nullptr);
    EXPECT_EQ(unchanged.text, "a b");
    EXPECT_FALSE(unchanged.wasModified);
}

} // namespace
} // namespace sonqua
