#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/CandidateSearch.h"
#include "Sonqua/Vocabulary/CtcMatchEvaluator.h"
#include "Sonqua/Vocabulary/RescorerWordTimings.h"
#include "Sonqua/Vocabulary/RescoringCandidate.h"

namespace sonqua {

// The word-centric pass: each word of the transcript, with up to three words after it, asks the
// candidate search for the terms it may stand for. A view of its rescorer's parts, valid while that
// lives.
class WordCentricPass {
public:
    using Matrix = CtcKeywordSpotter::Matrix;

    WordCentricPass(const CustomVocabularyContext& vocabulary, CandidateSearch search,
                    CtcMatchEvaluator evaluator, const AppLogger* trace);

    // Appends the candidates that won their comparison to `pending`, in proposal order;
    // `normalizedWords` are the words as RescorerText::normalizeForSimilarity gives them and
    // `vocabularyNormalizedSet` the vocabulary's normalized texts.
    void proposeCandidates(const std::vector<RescorerWordTiming>& wordTimings,
                           const std::vector<std::string>& normalizedWords,
                           const std::unordered_set<std::string>& vocabularyNormalizedSet,
                           const Matrix& logProbs, double frameDuration, float cbw, double marginSeconds,
                           float minSimilarity, std::vector<PendingReplacement>& pending,
                           CandidateEvidenceCollector* candidateEvidence) const;

private:
    const CustomVocabularyContext* vocabulary_;
    CandidateSearch search_;
    CtcMatchEvaluator evaluator_;
    const AppLogger* trace_;
};

} // namespace sonqua
