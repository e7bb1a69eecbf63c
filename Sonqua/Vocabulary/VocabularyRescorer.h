#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/BKTree.h"
#include "Sonqua/Vocabulary/CandidateEvidence.h"
#include "Sonqua/Vocabulary/CandidateSearch.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CtcMatchEvaluator.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/RescoreOutput.h"
#include "Sonqua/Vocabulary/RescorerWordTimings.h"
#include "Sonqua/Vocabulary/SpotterRescue.h"
#include "Sonqua/Vocabulary/VocabularyRescorerConfig.h"

namespace sonqua {

class CtcTokenizer;
struct TokenTiming;

// Replaces words of a recognized transcript with the user's vocabulary terms where the terms
// explain the audio better: a word, or a run of up to four words, that looks like a term is
// replaced when the term's constrained CTC score over the words' frames, raised by a
// context-biasing weight, beats the score of the words themselves. Winners that cover the same
// words are arbitrated and the text is rebuilt. Never throws: a comparison it cannot make leaves
// the words as they are.
//
// The work is done by its parts: a pass proposes candidates (TermCentricPass, or WordCentricPass
// with its CandidateSearch, then SpotterRescue), CtcMatchEvaluator compares each, and
// ReplacementArbiter applies the winners; RescorerText says how words and terms compare.
//
// An immutable value made by create(); passes on one rescorer may run concurrently.
class VocabularyRescorer {
public:
    using Matrix = CtcKeywordSpotter::Matrix;

    // Loads the CTC tokenizer from `ctcModelDirectory`, or from the default CTC model folder when
    // none is given, and makes a rescorer that runs the term-centric pass. Throws the tokenizer's
    // errors unchanged.
    static VocabularyRescorer create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                                     VocabularyRescorerConfig config,
                                     const std::optional<std::filesystem::path>& ctcModelDirectory);

    const CtcKeywordSpotter& spotter() const { return spotter_; }
    const CustomVocabularyContext& vocabulary() const { return vocabulary_; }
    const std::shared_ptr<const CtcTokenizer>& ctcTokenizer() const { return ctcTokenizer_; }
    const VocabularyRescorerConfig& config() const { return config_; }
    bool debugMode() const { return debugMode_; }
    bool useBKTree() const { return useBKTree_; }
    const std::optional<BKTree>& bkTree() const { return bkTree_; }
    int bkTreeMaxDistance() const { return bkTreeMaxDistance_; }

    // Copies for diagnostics and tuning: with the debug trace on or off; with the word-centric pass
    // and a BK-tree over the vocabulary's terms, or without.
    VocabularyRescorer withDebugMode(bool on) const;
    VocabularyRescorer withBKTree(bool on) const;

    // Entry points: word timings from the token timings, then one pass (word-centric with the
    // BK-tree switch on, term-centric otherwise).
    RescoreOutput ctcTokenRescore(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
                                  const Matrix& logProbs, double frameDuration, float cbw,
                                  double marginSeconds, float minSimilarity) const;
    // The same pass, returning the evidence of every candidate compared.
    CandidateEvidenceOutput ctcTokenEvaluateCandidates(const std::string& transcript,
                                                       const std::vector<TokenTiming>& tokenTimings,
                                                       const Matrix& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds,
                                                       float minSimilarity) const;

    // The passes on words already built; `candidateEvidence` may be null. The term-centric pass is
    // followed by the spotter rescue when the configuration enables it and the vocabulary holds at
    // most ten terms.
    RescoreOutput rescoreWithConstrainedCTCTermCentric(const std::string& transcript,
                                                       const std::vector<RescorerWordTiming>& wordTimings,
                                                       const Matrix& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds, float minSimilarity,
                                                       CandidateEvidenceCollector* candidateEvidence) const;
    RescoreOutput rescoreWithConstrainedCTCWordCentric(const std::string& transcript,
                                                       const std::vector<RescorerWordTiming>& wordTimings,
                                                       const Matrix& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds, float minSimilarity,
                                                       CandidateEvidenceCollector* candidateEvidence) const;

    // The parts the passes use, as views valid while this rescorer lives.
    CtcMatchEvaluator matchEvaluator() const;
    CandidateSearch candidateSearch() const;
    SpotterRescue spotterRescue() const;

private:
    VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                       std::shared_ptr<const CtcTokenizer> ctcTokenizer, VocabularyRescorerConfig config);

    // The debug logger when the trace is on.
    const AppLogger* traceLogger() const { return debugMode_ ? &logger_ : nullptr; }
    void traceStart(bool wordCentric, std::size_t wordCount, const Matrix& logProbs, double frameDuration,
                    float cbw, double marginSeconds, float minSimilarity) const;
    // Arbitrates the pass's winners and rebuilds the text from the words.
    RescoreOutput finalize(const std::vector<RescorerWordTiming>& wordTimings,
                           const std::vector<PendingReplacement>& pending,
                           CandidateEvidenceCollector* candidateEvidence) const;
    static std::vector<std::string> normalizedWords(const std::vector<RescorerWordTiming>& wordTimings);

    AppLogger logger_;
    CtcKeywordSpotter spotter_;
    CustomVocabularyContext vocabulary_;
    // Always present after create.
    std::shared_ptr<const CtcTokenizer> ctcTokenizer_;
    bool debugMode_ = false;
    bool useBKTree_ = false;
    std::optional<BKTree> bkTree_;
    int bkTreeMaxDistance_ = 3;
    VocabularyRescorerConfig config_;
};

} // namespace sonqua
