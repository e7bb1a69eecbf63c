#pragma once

#include <set>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/RescoreOutput.h"
#include "Sonqua/Vocabulary/RescorerWordTimings.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"

namespace sonqua {

class AppLogger;

// A transcript word during a pass; emptied when it was merged into a replacement before it.
struct ModifiedWord {
    std::string word;
    double startTime = 0;
    double endTime = 0;

    friend bool operator==(const ModifiedWord&, const ModifiedWord&) = default;
};

struct ReplacementArbitration {
    // In arbitration order.
    std::vector<PendingReplacement> accepted;
    // Refused because a word of their span was already taken.
    std::set<int> rejectedCandidateIDs;

    friend bool operator==(const ReplacementArbitration&, const ReplacementArbitration&) = default;
};

// Chooses among winners that cover the same words and rebuilds the text from the chosen ones.
class ReplacementArbiter {
public:
    // By similarity bucket of 0.05, then the shorter span (or, for equal spans, the higher
    // similarity), then proposal order; a candidate touching an occupied word is refused.
    static ReplacementArbitration arbitratePendingReplacements(const std::vector<PendingReplacement>& pending,
                                                               std::set<int> occupiedIndices);
    // Applies the accepted replacements to the words and rebuilds the text; with a trace logger
    // the result is traced at debug level.
    static RescoreOutput finalizeReplacements(const std::vector<PendingReplacement>& pending,
                                              std::vector<ModifiedWord>& modifiedWords,
                                              std::set<int>& replacedIndices,
                                              std::vector<RescoringResult>& replacements,
                                              CandidateEvidenceCollector* candidateEvidence,
                                              const AppLogger* trace = nullptr);
    // The words as they stand before any replacement.
    static std::vector<ModifiedWord> unmodifiedWords(const std::vector<RescorerWordTiming>& wordTimings);
};

} // namespace sonqua
