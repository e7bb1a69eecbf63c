#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/CtcMatchEvaluator.h"
#include "Sonqua/Vocabulary/RescorerWordTimings.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"

namespace sonqua {

// Terms the spotter finds in the frames become candidates for the words under them, however
// little those words look like the term. A view of its rescorer's parts, valid while that lives.
class SpotterRescue {
public:
    using Matrix = CtcKeywordSpotter::Matrix;

    SpotterRescue(const CtcKeywordSpotter& spotter, const CustomVocabularyContext& vocabulary,
                  const VocabularyRescorerConfig& config, CtcMatchEvaluator evaluator,
                  const AppLogger* trace);

    void collectSpotterAnchoredCandidates(const std::vector<RescorerWordTiming>& wordTimings,
                                          const Matrix& logProbs, double frameDuration, float cbw,
                                          double marginSeconds,
                                          const std::unordered_set<std::string>& vocabularyNormalizedSet,
                                          std::vector<PendingReplacement>& pendingReplacements,
                                          CandidateEvidenceCollector* candidateEvidence) const;
    // The leading run of consecutive words overlapping [start, end); without overlap the word
    // nearest to the middle when within `fallbackRadius` seconds.
    std::vector<int> wordIndices(const std::vector<RescorerWordTiming>& words, double start, double end,
                                 double fallbackRadius) const;

private:
    const CtcKeywordSpotter* spotter_;
    const CustomVocabularyContext* vocabulary_;
    const VocabularyRescorerConfig* config_;
    CtcMatchEvaluator evaluator_;
    const AppLogger* trace_;
};

} // namespace sonqua
