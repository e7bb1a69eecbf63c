/*
 * Turns each compared candidate and its comparison result into one diagnostic entry, then settles
 * the outcomes once it is known which winners were applied. Recording comes first and gives
 * winners a provisional outcome; reconcileLegacyOutcomes replaces it, matching entries by the ids
 * that recording returned. The collector belongs to the caller and is the only state, as the
 * methods are static.
 */
#include "Sonqua/Vocabulary/CandidateEvidenceRecorder.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Sonqua/Vocabulary/BaseWordAlignment.h"
#include "Sonqua/Vocabulary/RescorerText.h"

namespace sonqua {

std::optional<int>
CandidateEvidenceRecorder::recordCandidateEvidence(const CTCMatchCandidate& candidate,
                                                   const CTCMatchResult& result,
                                                   CandidateEvidenceCollector* candidateEvidence) {
    if (candidateEvidence == nullptr) {
        return std::nullopt;
    }
    // Entries are only appended here, so the id is the entry's index in the collector.
    const int id = static_cast<int>(candidateEvidence->candidates.size());
    const std::vector<int>& span = candidate.spanIndices;
    HalfOpenRange wordRange;
    // Span indices 3, 4, 5 become the range 3..6. With a gap, as in 3, 5, the range keeps its
    // default, because a half-open range would claim a word that is not in the span.
    bool consecutive = !span.empty();
    for (std::size_t i = 1; consecutive && i < span.size(); ++i) {
        consecutive = span[i] == span[i - 1] + 1;
    }
    if (consecutive) {
        wordRange = {.lowerBound = span.front(), .upperBound = span.back() + 1};
    }
    std::optional<UTF8Range> textRange;
    const auto& wordRanges = candidateEvidence->baseWordUTF8Ranges;
    // The order of these tests matters: the bounds must hold before the iterators are formed from
    // them. One word without a known place in the text leaves the whole span without one.
    if (!wordRange.isEmpty() && wordRange.lowerBound >= 0 &&
        wordRange.upperBound <= static_cast<std::int64_t>(wordRanges.size()) &&
        std::all_of(wordRanges.begin() + wordRange.lowerBound, wordRanges.begin() + wordRange.upperBound,
                    [](const std::optional<UTF8Range>& r) { return r.has_value(); })) {
        // Runs from the start of the first word to the end of the last, so whatever stands between
        // the words is included.
        const UTF8Range range{
            .lowerBound = wordRanges[static_cast<std::size_t>(wordRange.lowerBound)]->lowerBound,
            .upperBound = wordRanges[static_cast<std::size_t>(wordRange.upperBound - 1)]->upperBound};
        // The range is kept only if the text it cuts out equals the candidate's phrase after
        // normalization; word positions that do not fit the base text thus give no range instead
        // of a misleading one.
        if (const auto cut = BaseWordAlignment::substring(candidateEvidence->baseText, range);
            cut && RescorerText::normalizeForSimilarity(*cut) ==
                       RescorerText::normalizeForSimilarity(candidate.originalPhrase)) {
            textRange = range;
        }
    }
    // NaN and infinities become absent, so a score that is present is always a finite number.
    const auto finiteOrAbsent = [](const std::optional<float>& value) {
        return value && std::isfinite(*value) ? value : std::nullopt;
    };
    const auto finiteTime = [](double seconds) {
        return std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
    };
    CandidateEvidence evidence{
        .candidateID = id,
        .origin = candidate.origin,
        .basePhrase = candidate.originalPhrase,
        .canonicalTerm = candidate.vocabTerm,
        .matchedAlias = candidate.matchedAlias,
        .similarity = candidate.similarity,
        .rawVocabularyCTCScore = finiteOrAbsent(result.rawVocabularyCTCScore),
        .rawOriginalCTCScore = finiteOrAbsent(result.rawOriginalCTCScore),
        .effectiveBoost = finiteOrAbsent(result.effectiveBoost),
        .wordRange = wordRange,
        .tokenRange = candidate.tokenRange,
        .baseTextUTF8Range = textRange,
        .startTime = finiteTime(candidate.spanStartTime),
        .endTime = finiteTime(candidate.spanEndTime),
        .comparisonPassed = result.comparisonWasPerformed && result.shouldReplace,
        .legacyOutcome = LegacyApplicationOutcome::unavailableEvidence,
        .reason = result.reason,
    };
    // Provisional for a winner: an overlapping candidate may still displace it. A comparison that
    // was never made keeps unavailableEvidence.
    if (evidence.comparisonPassed) {
        evidence.legacyOutcome = LegacyApplicationOutcome::applied;
    } else if (result.comparisonWasPerformed) {
        evidence.legacyOutcome = LegacyApplicationOutcome::rejectedByComparison;
    }
    // Tests the filtered scores, so a NaN counts as missing here just as an absent score does.
    if (!evidence.rawVocabularyCTCScore || !evidence.rawOriginalCTCScore || !evidence.effectiveBoost) {
        evidence.reason = nonNumericComparisonReason(result.reason, result.comparisonWasPerformed,
                                                     evidence.comparisonPassed);
    }
    candidateEvidence->candidates.push_back(std::move(evidence));
    return id;
}

std::string CandidateEvidenceRecorder::nonNumericComparisonReason(const std::string& legacyReason,
                                                                  bool comparisonWasPerformed,
                                                                  bool comparisonPassed) {
    // The spaced comparison signs are what marks a reason as quoting scores; wording without them
    // passes through unchanged.
    if (legacyReason.find(" > ") == std::string::npos && legacyReason.find(" <= ") == std::string::npos) {
        return legacyReason;
    }
    if (!comparisonWasPerformed) {
        return missingEvidenceReason;
    }
    return fmt::format("CTC comparison {}: one or more finite diagnostic scores were unavailable",
                       comparisonPassed ? "passed" : "rejected");
}

void CandidateEvidenceRecorder::reconcileLegacyOutcomes(std::vector<CandidateEvidence>& candidates,
                                                        const std::set<int>& appliedCandidateIDs) {
    // Decided from comparisonPassed and not from the earlier outcome, so a repeated call with
    // another set gives the right result again. If 0 and 2 won and only 2 was applied, 0 becomes
    // supersededByOverlap, 2 stays applied, and a rejected 1 is left alone.
    for (CandidateEvidence& evidence : candidates) {
        if (evidence.comparisonPassed) {
            evidence.legacyOutcome = appliedCandidateIDs.contains(evidence.candidateID)
                                         ? LegacyApplicationOutcome::applied
                                         : LegacyApplicationOutcome::supersededByOverlap;
        }
    }
}

} // namespace sonqua
