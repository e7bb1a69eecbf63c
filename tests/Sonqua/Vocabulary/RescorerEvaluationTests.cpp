/*
 * Checks how a vocabulary term is compared with the recognized words on CTC scores, and what is
 * recorded about the comparison. The matrices are laid out so that each score can be worked out by
 * hand. The fixture's evaluator receives a candidate, a matrix and a frame duration, and returns
 * scores, a decision and a reason text. The evidence tests then turn such results into records,
 * which keep a text range or a number only when it can be confirmed or is finite.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/CandidateEvidenceRecorder.h"
#include "Sonqua/Vocabulary/RescorerWordTimings.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"

namespace sonqua {
namespace {

using tamsel::testing::LetterRescorerFactory;
using tamsel::testing::LetterTokens;
using tamsel::testing::rescorerConfig;
using Candidate = CTCMatchCandidate;
using Origin = CandidateOrigin;
using Outcome = LegacyApplicationOutcome;
using Matrix = VocabularyRescorer::Matrix;

// The reason is compared word for word in several tests, both for evaluator results and for the
// recorder's substitute text.
constexpr const char* unavailableReason =
    "CTC comparison unavailable: required finite score evidence was missing";

// Every class at `value` except the blank (free) and "<unk>" at `unknownValue`, so that a term
// spelled as "<unk>" scores unknownValue and any spelled phrase `value`.
Matrix flatMatrix(std::size_t frames, float value, float unknownValue) {
    std::vector<float> row(LetterTokens::classes, value);
    // A blank costs 0, so spare frames add nothing and the score of a phrase does not depend on
    // how many frames surround its tokens. The rows are therefore not normalized probabilities.
    row[LetterTokens::blank] = 0;
    row[LetterTokens::unknown] = unknownValue;
    return Matrix(frames, row);
}

// The span covers words 0 to spanLength - 1, and its length also decides the origin. The
// similarity is the same for every candidate, so differences between results come from the scores.
Candidate candidateFor(std::string phrase, std::string term, std::vector<int> tokens, int spanLength,
                       double start, double end) {
    std::vector<int> span;
    for (int i = 0; i < spanLength; ++i) {
        span.push_back(i);
    }
    return Candidate{.origin = spanLength > 1 ? Origin::termCentricMultiWord : Origin::termCentricSingleWord,
                     .originalPhrase = std::move(phrase),
                     .vocabTerm = std::move(term),
                     .matchedAlias = std::nullopt,
                     .vocabTokens = std::move(tokens),
                     .similarity = 0.9f,
                     .spanLength = spanLength,
                     .spanIndices = span,
                     .tokenRange = std::nullopt,
                     .spanStartTime = start,
                     .spanEndTime = end};
}

// The factory must stay declared before the rescorer: members are initialized in declaration
// order, and building the rescorer uses the factory's folder.
class RescorerEvaluationTest : public ::testing::Test {
protected:
    LetterRescorerFactory factory;
    // Without the adaptive weight the effective boost is the base weight.
    const VocabularyRescorer rescorer =
        factory.make(tamsel::testing::vocabularyOf({}), rescorerConfig(false, false));
};

TEST_F(RescorerEvaluationTest, TheBoostedTermMustBeatTheRecognizedWords) {
    // Forty frames of 0.04 s are exactly the 1.6 s of the span. The term is spelled as the unknown
    // token and scores -1.70, while the letters of the phrase score -3.85.
    const Matrix matrix = flatMatrix(40, -3.85f, -1.70f);
    const auto result = rescorer.matchEvaluator().evaluateCTCMatch(
        candidateFor("cooper netties", "Kubernetes", {LetterTokens::unknown}, 2, 0.0, 1.6), matrix, 0.04,
        0.5f, 0.0);
    // The boost of 0.5 lifts the term from -1.70 to -1.20, which beats -3.85. The recognized words
    // get no boost, so their raw score and the compared one are equal.
    EXPECT_TRUE(result.shouldReplace);
    EXPECT_TRUE(result.comparisonWasPerformed);
    EXPECT_EQ(result.reason, "CTC-vs-CTC (multi-word): 'Kubernetes'=-1.20 > 'cooper netties'=-3.85");
    EXPECT_NEAR(result.originalScore, -3.85f, 1e-5f);
    EXPECT_NEAR(result.boostedVocabScore, -1.20f, 1e-5f);
    EXPECT_NEAR(result.rawVocabularyCTCScore.value(), -1.70f, 1e-5f);
    EXPECT_NEAR(result.rawOriginalCTCScore.value(), -3.85f, 1e-5f);
    EXPECT_EQ(result.effectiveBoost, std::optional<float>(0.5f));
    EXPECT_EQ(result.replacement, "Kubernetes");

    // Equal scores keep the words: the term needs a strictly greater boosted score.
    const auto tie = rescorer.matchEvaluator().evaluateCTCMatch(
        candidateFor("cooper", "Kubernetes", {LetterTokens::unknown}, 1, 0.0, 1.6), flatMatrix(40, -2, -2),
        0.04, 0.0f, 0.0);
    // Both sides score -2.00 and the boost is 0, so nothing breaks the tie. The comparison still
    // counts as performed, which sets it apart from one that could not be made.
    EXPECT_FALSE(tie.shouldReplace);
    EXPECT_TRUE(tie.comparisonWasPerformed);
    EXPECT_EQ(tie.reason, "CTC-vs-CTC: 'Kubernetes'=-2.00 <= 'cooper'=-2.00");
}

TEST_F(RescorerEvaluationTest, CapitalsFollowTheFirstRecognizedWord) {
    const Matrix matrix = flatMatrix(40, -3.85f, -1.70f);
    // A capital on the first recognized word raises the first letter of the term. A capital on a
    // later word has no effect, and a term that has its own capital keeps it after a lower-case
    // word.
    const struct {
        const char* phrase;
        const char* term;
        const char* replacement;
    } cases[] = {{"Cooper netties", "kubernetes", "Kubernetes"},
                 {"cooper Netties", "kubernetes", "kubernetes"},
                 {"cooper netties", "Kubernetes", "Kubernetes"}};
    for (const auto& c : cases) {
        EXPECT_EQ(rescorer.matchEvaluator()
                      .evaluateCTCMatch(candidateFor(c.phrase, c.term, {LetterTokens::unknown}, 2, 0, 1.6),
                                        matrix, 0.04, 0.5f, 0.0)
                      .replacement,
                  c.replacement)
            << c.phrase;
    }
}

TEST_F(RescorerEvaluationTest, TheSearchWindowIsClampedToTheMatrix) {
    // The term's letters are the first frames and the span reaches far past the end.
    const Matrix matrix = tamsel::testing::favouringMatrix({1, 2, 3, LetterTokens::blank});
    // At 0.04 s a frame the end time would be frame 25,000,000, but the matrix has four rows.
    // Without clamping, the search would read far outside it.
    const auto result = rescorer.matchEvaluator().evaluateCTCMatch(
        candidateFor("abd", "abc", {1, 2, 3}, 1, 0.0, 1.0e6), matrix, 0.04, 0.0f, 10.0);
    EXPECT_TRUE(result.comparisonWasPerformed);
    EXPECT_TRUE(result.shouldReplace);
    // The three letters match the favoured classes, so the mean score per token is log 0.9, about
    // -0.11. "abd" needs a letter at -20 and loses even without a boost.
    EXPECT_NEAR(*result.rawVocabularyCTCScore, std::log(0.9f), 1e-5f);
}

TEST_F(RescorerEvaluationTest, ABetterEncodingWithoutTheBoundaryIsUsedAndSetsTheWeight) {
    const LetterRescorerFactory adaptiveFactory;
    const VocabularyRescorer adaptive =
        adaptiveFactory.make(tamsel::testing::vocabularyOf({}), rescorerConfig(true, false));
    // The frames spell "abc" without the word-boundary mark.
    const Matrix matrix =
        tamsel::testing::favouringMatrix({1, 2, 3, LetterTokens::blank, LetterTokens::blank});
    // The stored tokens are the boundary mark and three letters. No frame favours the mark, so
    // that encoding has to pay -20 for one token, while the letters alone score log 0.9 each.
    const auto result = adaptive.matchEvaluator().evaluateCTCMatch(
        candidateFor("xyz", "abc", LetterTokens::of("abc"), 1, 0.0, 0.2), matrix, 0.04, 2.0f, 0.0);
    EXPECT_NEAR(*result.rawVocabularyCTCScore, std::log(0.9f), 1e-5f);
    // Three tokens, not the stored four: the weight is the base one.
    EXPECT_EQ(result.effectiveBoost, std::optional<float>(2.0f));
}

// The recognizer writes capitals, punctuation and digits; the keyword model hears words. The words are
// scored as the keyword model writes them, and words it has no tokens for are not compared at all: either
// way a term the audio does not hold never wins for want of a comma.
TEST_F(RescorerEvaluationTest, TheRecognizedWordsAreScoredAsTheKeywordModelWritesThem) {
    // The boundary mark, six letters and one blank make eight frames. The blank leaves room for
    // the extra letter of "Seconda", so the term can be aligned but has to pay for a sound that is
    // not there.
    std::vector<int> heard = LetterTokens::of("second");
    heard.push_back(LetterTokens::blank);
    const Matrix matrix = tamsel::testing::favouringMatrix(heard);
    const double end = 0.04 * static_cast<double>(heard.size());
    // The term has eight tokens: seven at log 0.9 and the last "a" at -20, a mean of about -2.59,
    // which the boost of 0.5 raises to -2.09. The phrase scores -0.11 in each spelling, because
    // case, punctuation and the accent do not affect its tokens. The digit in "2nd" has no token,
    // and "..." leaves none at all.
    const struct {
        const char* phrase;
        bool performed;
        const char* reason;
    } cases[] = {
        {"second", true, "CTC-vs-CTC: 'Seconda'=-2.09 <= 'second'=-0.11"},
        {"second,", true, "CTC-vs-CTC: 'Seconda'=-2.09 <= 'second,'=-0.11"},
        {"Second.", true, "CTC-vs-CTC: 'Seconda'=-2.09 <= 'Second.'=-0.11"},
        {"\"second\"", true, "CTC-vs-CTC: 'Seconda'=-2.09 <= '\"second\"'=-0.11"},
        {"S\u00e9cond", true, "CTC-vs-CTC: 'Seconda'=-2.09 <= 'S\u00e9cond'=-0.11"},
        {"2nd", false, "Original phrase has pieces the keyword model cannot score"},
        {"...", false, "Empty tokens for original phrase"},
    };
    for (const auto& c : cases) {
        const auto result = rescorer.matchEvaluator().evaluateCTCMatch(
            candidateFor(c.phrase, "Seconda", LetterTokens::of("seconda"), 1, 0.0, end), matrix, 0.04, 0.5f,
            0.0);
        EXPECT_FALSE(result.shouldReplace) << c.phrase;
        EXPECT_EQ(result.comparisonWasPerformed, c.performed) << c.phrase;
        // The reason quotes the phrase as the recognizer wrote it, punctuation included, although
        // the scoring used the reduced form.
        EXPECT_EQ(result.reason, c.reason) << c.phrase;
    }
}

TEST_F(RescorerEvaluationTest, AComparisonThatCannotBeMadeReplacesNothing) {
    const Matrix matrix = flatMatrix(40, -3.85f, -1.70f);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double frameDuration, start, end;
    };
    // Times are divided by the frame duration to find frames, so a duration that is zero, negative
    // or not finite gives no usable window, and neither does a start or end that is not finite.
    // All six cases end in the same refusal, even with a large boost.
    for (const Case& c : {Case{0.0, 0, 1}, Case{nan, 0, 1}, Case{infinity, 0, 1}, Case{-0.04, 0, 1},
                          Case{0.04, nan, 1}, Case{0.04, 0, infinity}}) {
        const auto result = rescorer.matchEvaluator().evaluateCTCMatch(
            candidateFor("cooper", "Kubernetes", {LetterTokens::unknown}, 1, c.start, c.end), matrix,
            c.frameDuration, 4.5f, 0.5);
        EXPECT_FALSE(result.shouldReplace);
        EXPECT_FALSE(result.comparisonWasPerformed);
        EXPECT_EQ(result.reason, unavailableReason);
    }
    // A phrase too long for its frames scores −∞.
    const auto tooLong = rescorer.matchEvaluator().evaluateCTCMatch(
        candidateFor("cooper netties", "Kubernetes", {LetterTokens::unknown}, 2, 0.0, 0.12), matrix, 0.04,
        4.5f, 0.0);
    // The span of 0.12 s holds three frames, but the phrase has 13 letters, and each token needs a
    // frame of its own. The term would fit, yet it does not win by default: both sides need a
    // finite score.
    EXPECT_FALSE(tooLong.shouldReplace);
    EXPECT_FALSE(tooLong.comparisonWasPerformed);
    // The infinite score is reported as absent, so callers can tell it from a real, very low one.
    EXPECT_EQ(tooLong.rawOriginalCTCScore, std::nullopt);
    EXPECT_EQ(tooLong.reason, unavailableReason);
    // A repeated token with no frame for the blank between is the DP's "no path", which counts as −∞
    // rather than as a very low finite score.
    const auto unreachable =
        rescorer.matchEvaluator().evaluateCTCMatch(candidateFor("b", "cc", {3, 3}, 1, 0.0, 0.08),
                                                   tamsel::testing::favouringMatrix({3, 3}), 0.04, 4.5f, 0.0);
    // CTC merges equal neighbours unless a blank stands between them, so "cc" needs three frames
    // and 0.08 s gives only two. This time it is the term that lacks a score.
    EXPECT_FALSE(unreachable.shouldReplace);
    EXPECT_FALSE(unreachable.comparisonWasPerformed);
    EXPECT_EQ(unreachable.rawVocabularyCTCScore, std::nullopt);
    EXPECT_EQ(unreachable.reason, unavailableReason);
}

TEST(RescorerEvidenceTests, TokenRangesJoinOnlyAdjoiningWords) {
    using Word = RescorerWordTiming;
    const std::vector<Word> words{{"a", 0, 1, HalfOpenRange{0, 2}},
                                  {"b", 1, 2, HalfOpenRange{2, 3}},
                                  {"c", 2, 3, std::nullopt},
                                  {"d", 3, 4, HalfOpenRange{5, 6}}};
    // The ranges are half-open, so 0 to 2 and 2 to 3 meet exactly and join to 0 to 3.
    EXPECT_EQ(RescorerWordTimings::tokenRange({0, 1}, words), (HalfOpenRange{0, 3}));
    EXPECT_EQ(RescorerWordTimings::tokenRange({}, words), std::nullopt);
    // One word without a range is enough to leave the whole span without one.
    EXPECT_EQ(RescorerWordTimings::tokenRange({1, 2}, words), std::nullopt);
    // Index 4 is one past the last word. Indices outside the list, like the negative one below,
    // give no range instead of an out-of-bounds read.
    EXPECT_EQ(RescorerWordTimings::tokenRange({0, 4}, words), std::nullopt);
    // "b" ends at token 3 and "d" starts at 5. A joined range would take in tokens that belong to
    // neither word.
    EXPECT_EQ(RescorerWordTimings::tokenRange({1, 3}, words), std::nullopt);
    EXPECT_EQ(RescorerWordTimings::tokenRange({-1}, words), std::nullopt);
}

TEST(RescorerEvidenceTests, EvidenceKeepsOnlyConfirmedRangesAndFiniteNumbers) {
    // The byte ranges are half-open and skip the spaces: "deploy" is 0 to 6, "to" 7 to 9 and
    // "kubernetis" 10 to 20. The last word has no range on purpose, to exercise that case.
    CandidateEvidenceCollector collector{
        .baseText = "deploy to kubernetis today",
        .baseWords = {"deploy", "to", "kubernetis", "today"},
        .baseWordUTF8Ranges = {HalfOpenRange{0, 6}, HalfOpenRange{7, 9}, HalfOpenRange{10, 20}, std::nullopt},
        .candidates = {}};
    const CTCMatchResult won{.shouldReplace = true,
                             .comparisonWasPerformed = true,
                             .originalScore = -3.85f,
                             .boostedVocabScore = -1.2f,
                             .rawVocabularyCTCScore = -1.7f,
                             .rawOriginalCTCScore = -3.85f,
                             .effectiveBoost = 0.5f,
                             .replacement = "Kubernetes",
                             .reason = "CTC-vs-CTC: 'Kubernetes'=-1.20 > 'kubernetis'=-3.85"};
    Candidate candidate = candidateFor("kubernetis", "Kubernetes", {1}, 1, 1.0, 2.0);
    candidate.spanIndices = {2};
    // Recording is optional: without a collector the call returns no id. With one, the id is the
    // position in the candidate list, starting at 0.
    EXPECT_EQ(CandidateEvidenceRecorder::recordCandidateEvidence(candidate, won, nullptr), std::nullopt);
    EXPECT_EQ(CandidateEvidenceRecorder::recordCandidateEvidence(candidate, won, &collector),
              std::optional<int>(0));
    const auto& first = collector.candidates[0];
    // This reference must not be used after the next recording, since growing the list may move
    // its elements.
    EXPECT_EQ(first.wordRange, (HalfOpenRange{2, 3}));
    EXPECT_EQ(first.baseTextUTF8Range, (HalfOpenRange{10, 20}));
    EXPECT_TRUE(first.comparisonPassed);
    // A won comparison is recorded as applied straight away. Arbitration may still change that
    // when another replacement takes the same words.
    EXPECT_EQ(first.legacyOutcome, Outcome::applied);
    EXPECT_EQ(first.reason, won.reason);

    // The last word has no range; a span whose cut text reads otherwise is not confirmed; a span that
    // is not consecutive has the empty word range.
    candidate.spanIndices = {2, 3};
    CandidateEvidenceRecorder::recordCandidateEvidence(candidate, won, &collector);
    candidate.spanIndices = {1};
    CandidateEvidenceRecorder::recordCandidateEvidence(candidate, won, &collector);
    // Words 0 and 2 leave out word 1, and a single range cannot express that gap. The candidate is
    // still recorded and gets the next id, 3.
    candidate.spanIndices = {0, 2};
    CandidateEvidenceRecorder::recordCandidateEvidence(candidate, won, &collector);
    EXPECT_EQ(collector.candidates[1].baseTextUTF8Range, std::nullopt);
    EXPECT_EQ(collector.candidates[2].baseTextUTF8Range, std::nullopt);
    EXPECT_EQ(collector.candidates[3].wordRange, (HalfOpenRange{0, 0}));
    EXPECT_EQ(collector.candidates[3].candidateID, 3);

    // An infinite score leaves the evidence without numbers and the reason without them too.
    CTCMatchResult lost = won;
    lost.shouldReplace = false;
    lost.rawOriginalCTCScore = -std::numeric_limits<float>::infinity();
    lost.reason = "CTC-vs-CTC: 'Kubernetes'=-1.20 <= 'kubernetis'=-inf";
    // The start time is made infinite as well, to show that times are dropped on the same rule as
    // scores.
    candidate.spanStartTime = std::numeric_limits<double>::infinity();
    CandidateEvidenceRecorder::recordCandidateEvidence(candidate, lost, &collector);
    const auto& last = collector.candidates.back();
    EXPECT_EQ(last.rawOriginalCTCScore, std::nullopt);
    EXPECT_EQ(last.startTime, std::nullopt);
    EXPECT_EQ(last.legacyOutcome, Outcome::rejectedByComparison);
    // The original reason contains "-inf", so it is replaced by a fixed text that still tells that
    // the comparison was made and lost.
    EXPECT_EQ(last.reason, "CTC comparison rejected: one or more finite diagnostic scores were unavailable");
}

TEST(RescorerEvidenceTests, NonNumericReasons) {
    // A reason without score figures is passed through as it is.
    EXPECT_EQ(CandidateEvidenceRecorder::nonNumericComparisonReason("No tokenizer available", false, false),
              "No tokenizer available");
    // A reason with figures is replaced according to the two flags. The first says whether a
    // comparison was made and the second whether it was won; with neither set the scores count as
    // unavailable.
    EXPECT_EQ(CandidateEvidenceRecorder::nonNumericComparisonReason("a'=1 > 'b'=2", false, false),
              unavailableReason);
    EXPECT_EQ(CandidateEvidenceRecorder::nonNumericComparisonReason("a'=1 > 'b'=2", true, true),
              "CTC comparison passed: one or more finite diagnostic scores were unavailable");
    EXPECT_EQ(CandidateEvidenceRecorder::nonNumericComparisonReason("a'=1 <= 'b'=2", true, false),
              "CTC comparison rejected: one or more finite diagnostic scores were unavailable");
}

} // namespace
} // namespace sonqua
