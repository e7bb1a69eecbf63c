#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/HalfOpenRange.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"

namespace sonqua {

enum class LegacyApplicationOutcome {
    applied,
    rejectedByComparison,
    unavailableEvidence,
    supersededByOverlap
};

// What became of one compared candidate.
struct CandidateEvidence {
    // Position in the collector's candidates.
    int candidateID = 0;
    CandidateOrigin origin = CandidateOrigin::wordCentric;
    std::string basePhrase;
    std::string canonicalTerm;
    std::optional<std::string> matchedAlias;
    float similarity = 0;
    std::optional<float> rawVocabularyCTCScore;
    std::optional<float> rawOriginalCTCScore;
    std::optional<float> effectiveBoost;
    // First span index up to one past the last; 0..0 for an empty or broken span.
    HalfOpenRange wordRange;
    std::optional<HalfOpenRange> tokenRange;
    // Where the span lies in the base text, when that could be confirmed.
    std::optional<UTF8Range> baseTextUTF8Range;
    std::optional<double> startTime;
    std::optional<double> endTime;
    // Compared, and the term won.
    bool comparisonPassed = false;
    LegacyApplicationOutcome legacyOutcome = LegacyApplicationOutcome::unavailableEvidence;
    std::string reason;

    friend bool operator==(const CandidateEvidence&, const CandidateEvidence&) = default;
};

// Grows by one entry per candidate compared, in proposal order.
struct CandidateEvidenceCollector {
    std::string baseText;
    std::vector<std::string> baseWords;
    std::vector<std::optional<UTF8Range>> baseWordUTF8Ranges;
    std::vector<CandidateEvidence> candidates;

    friend bool operator==(const CandidateEvidenceCollector&, const CandidateEvidenceCollector&) = default;
};

struct CandidateEvidenceOutput {
    std::string baseText;
    std::vector<std::string> baseWords;
    std::vector<CandidateEvidence> candidates;

    friend bool operator==(const CandidateEvidenceOutput&, const CandidateEvidenceOutput&) = default;
};

} // namespace sonqua
