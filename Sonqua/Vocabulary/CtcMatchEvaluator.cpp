/*
 * Scores a vocabulary term and the recognized phrase over the same stretch of a log-probability
 * matrix and lets the term win only when its score plus a boost is strictly higher. A candidate's
 * times become a clamped frame range, and each token list is searched in that range through one
 * shared scoring step. Every early exit returns a result marked as not performed, with a reason,
 * so callers can tell a lost comparison from one that never took place. Proposing a candidate runs
 * this evaluation, records its evidence and then queues it if it won.
 */
#include "Sonqua/Vocabulary/CtcMatchEvaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "Platform/Text/DiacriticFolding.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/CandidateEvidenceRecorder.h"
#include "Sonqua/Vocabulary/CtcDPAlgorithm.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/RescorerText.h"
#include "Sonqua/Vocabulary/VocabularyRescorerConfig.h"

namespace sonqua {

namespace {

constexpr std::string_view unscorablePhraseReason =
    "Original phrase has pieces the keyword model cannot score";
// Stands for "no score" in results and for a token list with no path, so it loses against any
// finite score.
constexpr float evaluationNegativeInfinity = -std::numeric_limits<float>::infinity();

// Infinities and NaN become an absent value, so the optional raw scores and boost in a result hold
// real numbers or nothing.
std::optional<float> evaluationFiniteOrNothing(float value) {
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

// The frame index of `seconds`, truncated toward zero and clamped into [0, frames]; the seconds
// and the frame duration have been checked finite and the duration positive.
int evaluationFrame(double seconds, double frameDuration, int frames) {
    // With frames of 0.08 s, 1.23 s gives 15.375 and so frame 15. The clamp comes before the cast
    // because converting a double outside the range of int is undefined; a time past the end gives
    // `frames`, which works as an exclusive end.
    const double frame = std::trunc(seconds / frameDuration);
    return static_cast<int>(std::clamp(frame, 0.0, static_cast<double>(frames)));
}

// The first word of a phrase, or the whole phrase when it has none.
std::string evaluationFirstWord(const std::string& phrase) {
    // Only the space character separates words here, so leading spaces are skipped and "  new
    // york" gives "new". An empty or all-space phrase comes back unchanged.
    const std::size_t start = phrase.find_first_not_of(' ');
    if (start == std::string::npos) {
        return phrase;
    }
    const std::size_t end = phrase.find(' ', start);
    return phrase.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Builds the result of every exit that compares nothing. The vocabulary score passed in is
// reported without a boost, and the original score is −∞ because the phrase was not scored by
// then.
CTCMatchResult evaluationUnperformed(float vocabScore, std::string replacement, std::string reason) {
    return {.shouldReplace = false,
            .comparisonWasPerformed = false,
            .originalScore = evaluationNegativeInfinity,
            .boostedVocabScore = vocabScore,
            .rawVocabularyCTCScore = evaluationFiniteOrNothing(vocabScore),
            .rawOriginalCTCScore = std::nullopt,
            .effectiveBoost = std::nullopt,
            .replacement = std::move(replacement),
            .reason = std::move(reason)};
}

} // namespace

// Keeps addresses, not copies: later changes to the configuration are seen by the next evaluation,
// and the arguments must outlive this object.
CtcMatchEvaluator::CtcMatchEvaluator(const CtcKeywordSpotter& spotter, const CtcTokenizer* tokenizer,
                                     const VocabularyRescorerConfig& config, const AppLogger* trace)
    : spotter_(&spotter), tokenizer_(tokenizer), config_(&config), trace_(trace) {}

CTCMatchResult CtcMatchEvaluator::evaluateCTCMatch(const CTCMatchCandidate& candidate, const Matrix& logProbs,
                                                   double frameDuration, float cbw,
                                                   double marginSeconds) const {
    const AppLogger* trace = trace_;
    const std::string& phrase = candidate.originalPhrase;
    const std::string& term = candidate.vocabTerm;
    if (trace != nullptr) {
        trace->debug(fmt::format("  {}'{}' vs '{}' (sim={:.2f}, span={})",
                                 candidate.spanLength >= 2 ? "[MULTI] " : "", phrase, term,
                                 candidate.similarity, candidate.spanLength));
        trace->debug(
            fmt::format("    TDT span: [{:.2f}-{:.2f}s]", candidate.spanStartTime, candidate.spanEndTime));
    }
    // Without a usable frame duration and finite times there are no frame indices to compare over.
    if (!std::isfinite(frameDuration) || frameDuration <= 0 || !std::isfinite(marginSeconds) ||
        !std::isfinite(candidate.spanStartTime) || !std::isfinite(candidate.spanEndTime)) {
        return evaluationUnperformed(evaluationNegativeInfinity, term,
                                     CandidateEvidenceRecorder::missingEvidenceReason);
    }
    const int frames = static_cast<int>(logProbs.size());
    // The margin is cut to whole frames, so 0.5 s at 0.08 s per frame is 6 frames. It stays a
    // double so that a huge margin cannot overflow an int before the clamps below.
    const double marginFrames = std::trunc(marginSeconds / frameDuration);
    const int startFrame = evaluationFrame(candidate.spanStartTime, frameDuration, frames);
    const int endFrame = evaluationFrame(candidate.spanEndTime, frameDuration, frames);
    // Widening is clamped to the matrix again: a span starting at frame 4 with a margin of 6
    // starts at 0, and one ending at frame 20 of 24 ends at 24, not 26.
    const int searchStart =
        static_cast<int>(std::clamp(startFrame - marginFrames, 0.0, static_cast<double>(frames)));
    const int searchEnd =
        static_cast<int>(std::clamp(endFrame + marginFrames, 0.0, static_cast<double>(frames)));

    // The DP's "no path" is a finite sentinel; per token it reads as −∞ here, so that two
    // unreachable scores never decide by their token counts.
    const auto scoreOf = [&](const std::vector<int>& tokens) {
        // The spotter's score is per real token, so the cut-off is divided by the same count
        // before the two are compared. The count is at least 1, which keeps a list of wildcards
        // alone from dividing by zero. A NaN score fails the comparison, passes through and is
        // caught by the finiteness check further down.
        const float score = spotter_->ctcWordSpotConstrained(logProbs, tokens, searchStart, searchEnd).score;
        const int realTokens = std::max(1, CtcDPAlgorithm::nonWildcardCount(tokens));
        const float unreachable = CtcDPAlgorithm::lowestScore / 2 / static_cast<float>(realTokens);
        return score <= unreachable ? evaluationNegativeInfinity : score;
    };

    // The term is scored before the tokenizer is checked, so that the exits below can still report
    // its score as evidence.
    float vocabScore = scoreOf(candidate.vocabTokens);
    std::vector<int> chosenTokens = candidate.vocabTokens;
    if (tokenizer_ == nullptr) {
        if (trace != nullptr) {
            trace->debug(fmt::format("  [WARN] No tokenizer - skipping CTC comparison for '{}'", phrase));
        }
        return evaluationUnperformed(vocabScore, term, "No tokenizer available");
    }
    bool keptBoundary = true;
    // The term is also tried in its encoding without a word boundary, unless that is empty or
    // equal to the candidate's tokens. It must score strictly higher to be taken: −3.6 replaces
    // −4.1, while a tie keeps the candidate's tokens. The chosen list changes with the score
    // because its length feeds the boost later.
    if (std::vector<int> plain = tokenizer_->encodeWithoutBoundary(term);
        !plain.empty() && plain != candidate.vocabTokens) {
        if (const float plainScore = scoreOf(plain); plainScore > vocabScore) {
            vocabScore = plainScore;
            chosenTokens = std::move(plain);
            keptBoundary = false;
        }
    }
    // The recognized words as the keyword model writes words: without the sentence punctuation,
    // capitals and accents the recognizer adds, which the keyword model has no tokens for. A piece it
    // still has no token for (a digit, a symbol) would score the words as never spoken, and any term
    // would beat them.
    const std::string spokenPhrase =
        platform::foldingDiacritics(RescorerText::normalizeForSimilarity(phrase));
    // A phrase that normalizes to nothing, such as bare punctuation, skips the encoder and leaves
    // through the empty-token exit below.
    const std::vector<int> phraseTokens =
        spokenPhrase.empty() ? std::vector<int>{} : tokenizer_->encode(spokenPhrase);
    if (const std::optional<int> unknown = tokenizer_->bpeTokenizer().unknownId();
        unknown && std::ranges::find(phraseTokens, *unknown) != phraseTokens.end()) {
        if (trace != nullptr) {
            trace->debug(
                fmt::format("  [WARN] '{}' holds pieces the keyword model cannot score - skipping", phrase));
        }
        return evaluationUnperformed(vocabScore, term, std::string(unscorablePhraseReason));
    }
    if (phraseTokens.empty()) {
        if (trace != nullptr) {
            trace->debug(fmt::format("  [WARN] Empty tokens for '{}' - skipping", phrase));
        }
        return evaluationUnperformed(vocabScore, term, "Empty tokens for original phrase");
    }
    const float originalScore = scoreOf(phraseTokens);
    // The boost follows the length of the encoding that won, not that of the candidate's own
    // tokens, so the two can differ for the same term.
    const float effectiveBoost = config_->adaptiveCbw(cbw, static_cast<int>(chosenTokens.size()));
    const float boosted = vocabScore + effectiveBoost;
    // All four values must be finite. This rules out a term or phrase that does not fit into the
    // search range, whose −∞ would otherwise make the other side win by default, and also a sum
    // that overflows.
    const bool performed = std::isfinite(vocabScore) && std::isfinite(originalScore) &&
                           std::isfinite(effectiveBoost) && std::isfinite(boosted);
    // A tie keeps the recognized words. For example, −5.0 with a boost of 3.0 gives −2.0, which
    // replaces a phrase scored −2.5 but not one scored −2.0.
    const bool replaces = performed && originalScore < boosted;
    if (trace != nullptr) {
        trace->debug(fmt::format("    CTC('{}'): {:.2f}", phrase, originalScore));
        const std::string weight = config_->useAdaptiveThresholds()
                                       ? fmt::format("adaptive={:.2f} (base={}, tokens={})", effectiveBoost,
                                                     cbw, chosenTokens.size())
                                       : fmt::format("{:.2f}", cbw);
        trace->debug(fmt::format("    CTC('{}' [{}]): {:.2f} + cbw={} = {:.2f}", term,
                                 keptBoundary ? "boundary" : "no-boundary", vocabScore, weight, boosted));
        trace->debug(fmt::format("    -> {} (vocab {} original)", replaces ? "REPLACE" : "KEEP",
                                 replaces ? ">" : "<="));
    }
    // The text shows the boosted term score, not the raw one, so it matches the comparison that
    // was decided.
    std::string reason = fmt::format("{}: '{}'={:.2f} {} '{}'={:.2f}",
                                     candidate.spanLength < 2 ? "CTC-vs-CTC" : "CTC-vs-CTC (multi-word)",
                                     term, boosted, replaces ? ">" : "<=", phrase, originalScore);
    if (!performed) {
        reason = CandidateEvidenceRecorder::nonNumericComparisonReason(reason, false, false);
    }
    // When the comparison was not performed, the boosted field falls back to the raw term score.
    // The replacement takes its capitalization from the first word of the phrase alone, even for a
    // span of several words, and is filled in whether or not it is to be used.
    return {.shouldReplace = replaces,
            .comparisonWasPerformed = performed,
            .originalScore = originalScore,
            .boostedVocabScore = performed ? boosted : vocabScore,
            .rawVocabularyCTCScore = evaluationFiniteOrNothing(vocabScore),
            .rawOriginalCTCScore = evaluationFiniteOrNothing(originalScore),
            .effectiveBoost = evaluationFiniteOrNothing(effectiveBoost),
            .replacement = RescorerText::preserveCapitalization(evaluationFirstWord(phrase), term),
            .reason = std::move(reason)};
}

// Appends to `pending` and never clears it, so one list can gather the winners of many calls.
void CtcMatchEvaluator::proposeCandidate(const CTCMatchCandidate& candidate, float similarity,
                                         const Matrix& logProbs, double frameDuration, float cbw,
                                         double marginSeconds, std::vector<PendingReplacement>& pending,
                                         CandidateEvidenceCollector* candidateEvidence) const {
    // Evidence is recorded for losing and unperformed candidates too. It has to happen before the
    // result is moved into the pending entry, and the id it returns ties that entry to its
    // evidence.
    CTCMatchResult result = evaluateCTCMatch(candidate, logProbs, frameDuration, cbw, marginSeconds);
    const std::optional<int> id =
        CandidateEvidenceRecorder::recordCandidateEvidence(candidate, result, candidateEvidence);
    if (result.shouldReplace) {
        pending.push_back({.candidateID = id,
                           .candidate = candidate,
                           .result = std::move(result),
                           .similarity = similarity});
    }
}

} // namespace sonqua
