#pragma once

#include <vector>

#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"

namespace sonqua {

class AppLogger;
class CtcTokenizer;
class VocabularyRescorerConfig;

// Decides whether a term explains a span's audio better than the recognized words: both are
// scored by the spotter's constrained CTC search over the span's frames and a margin, the term
// raised by the context-biasing weight. A view of its rescorer's parts, valid while that lives.
class CtcMatchEvaluator {
public:
    using Matrix = CtcKeywordSpotter::Matrix;

    // Without a tokenizer nothing is compared; without a trace logger nothing is traced.
    CtcMatchEvaluator(const CtcKeywordSpotter& spotter, const CtcTokenizer* tokenizer,
                      const VocabularyRescorerConfig& config, const AppLogger* trace);

    // Fails closed: without a tokenizer, an encoding of the phrase, usable frame indices or two
    // finite scores nothing is replaced.
    CTCMatchResult evaluateCTCMatch(const CTCMatchCandidate& candidate, const Matrix& logProbs,
                                    double frameDuration, float cbw, double marginSeconds) const;
    // Evaluates a candidate, records its evidence and keeps it when it won.
    void proposeCandidate(const CTCMatchCandidate& candidate, float similarity, const Matrix& logProbs,
                          double frameDuration, float cbw, double marginSeconds,
                          std::vector<PendingReplacement>& pending,
                          CandidateEvidenceCollector* candidateEvidence) const;

private:
    const CtcKeywordSpotter* spotter_;
    const CtcTokenizer* tokenizer_;
    const VocabularyRescorerConfig* config_;
    const AppLogger* trace_;
};

} // namespace sonqua
