#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/CandidateEvidence.h"

namespace sonqua {

// Keeps the evidence of every candidate the rescorer compared, for diagnostics and tuning: the
// scores only where they are finite, and the reasons worded so that they never quote a number
// that is missing.
class CandidateEvidenceRecorder {
public:
    // The reason given for a comparison that could not be made.
    static constexpr const char* missingEvidenceReason =
        "CTC comparison unavailable: required finite score evidence was missing";

    // Appends one entry and returns its id; nothing without a collector.
    static std::optional<int> recordCandidateEvidence(const CTCMatchCandidate& candidate,
                                                      const CTCMatchResult& result,
                                                      CandidateEvidenceCollector* candidateEvidence);
    // A reason quoting numbers is replaced by one without them when the numbers are missing.
    static std::string nonNumericComparisonReason(const std::string& legacyReason,
                                                  bool comparisonWasPerformed, bool comparisonPassed);
    // Winners that were not applied become supersededByOverlap.
    static void reconcileLegacyOutcomes(std::vector<CandidateEvidence>& candidates,
                                        const std::set<int>& appliedCandidateIDs);
};

} // namespace sonqua
