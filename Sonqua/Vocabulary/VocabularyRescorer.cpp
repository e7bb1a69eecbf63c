/*
 * Runs a rescoring pass over a transcript's words and the CTC log probabilities of its audio. The
 * public entry points turn token timings into words and pick a pass by the BK-tree switch. Each
 * pass gathers proposals in one pending list, which finalize hands to ReplacementArbiter to settle
 * overlaps and produce the output. The helper objects for matching, searching and rescue are built
 * on demand from this object's members, so a pass keeps its working state in locals and leaves the
 * rescorer unchanged.
 */
#include "Sonqua/Vocabulary/VocabularyRescorer.h"

#include <set>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/BaseWordAlignment.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/ReplacementArbiter.h"
#include "Sonqua/Vocabulary/RescorerText.h"
#include "Sonqua/Vocabulary/TermCentricPass.h"
#include "Sonqua/Vocabulary/WordCentricPass.h"

namespace sonqua {

VocabularyRescorer::VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                                       std::shared_ptr<const CtcTokenizer> ctcTokenizer,
                                       VocabularyRescorerConfig config)
    : logger_("VocabularyRescorer"), spotter_(std::move(spotter)), vocabulary_(std::move(vocabulary)),
      ctcTokenizer_(std::move(ctcTokenizer)), config_(config) {}

// Loading the tokenizer comes first, so if it throws no rescorer is made. The tokenizer is held by
// a shared pointer, and copies of the rescorer share it instead of loading it again.
VocabularyRescorer VocabularyRescorer::create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                                              VocabularyRescorerConfig config,
                                              const std::optional<std::filesystem::path>& ctcModelDirectory) {
    std::shared_ptr<const CtcTokenizer> tokenizer =
        ctcModelDirectory ? CtcTokenizer::load(*ctcModelDirectory) : CtcTokenizer::load();
    return VocabularyRescorer(std::move(spotter), std::move(vocabulary), std::move(tokenizer), config);
}

// The original stays as it was, so a trace can be switched on for one caller while others go on
// using the untraced rescorer.
VocabularyRescorer VocabularyRescorer::withDebugMode(bool on) const {
    VocabularyRescorer copy = *this;
    copy.debugMode_ = on;
    return copy;
}

VocabularyRescorer VocabularyRescorer::withBKTree(bool on) const {
    VocabularyRescorer copy = *this;
    copy.useBKTree_ = on;
    // The switch and the tree are set together: turning it on builds a new tree from the terms,
    // turning it off drops the tree. The switch selects the word-centric pass, and candidateSearch
    // hands out the tree only when both are there.
    copy.bkTree_ = on ? std::optional<BKTree>(BKTree(vocabulary_.terms)) : std::nullopt;
    return copy;
}

// The evaluator gets the tokenizer as a plain pointer and, with tracing on, the address of this
// object's logger. It shares no ownership through them, so it must not be used after the rescorer
// is gone.
CtcMatchEvaluator VocabularyRescorer::matchEvaluator() const {
    return CtcMatchEvaluator(spotter_, ctcTokenizer_.get(), config_, traceLogger());
}

// A null tree tells the search that there is none to query. Otherwise the pointer refers to the
// tree inside this object and is valid only as long as that tree is.
CandidateSearch VocabularyRescorer::candidateSearch() const {
    return CandidateSearch(vocabulary_, useBKTree_ && bkTree_ ? &*bkTree_ : nullptr, bkTreeMaxDistance_);
}

SpotterRescue VocabularyRescorer::spotterRescue() const {
    return SpotterRescue(spotter_, vocabulary_, config_, matchEvaluator(), traceLogger());
}

RescoreOutput VocabularyRescorer::ctcTokenRescore(const std::string& transcript,
                                                  const std::vector<TokenTiming>& tokenTimings,
                                                  const Matrix& logProbs, double frameDuration, float cbw,
                                                  double marginSeconds, float minSimilarity) const {
    const std::vector<RescorerWordTiming> words = RescorerWordTimings::buildWordTimings(tokenTimings);
    if (useBKTree_) {
        return rescoreWithConstrainedCTCWordCentric(transcript, words, logProbs, frameDuration, cbw,
                                                    marginSeconds, minSimilarity, nullptr);
    }
    return rescoreWithConstrainedCTCTermCentric(transcript, words, logProbs, frameDuration, cbw,
                                                marginSeconds, minSimilarity, nullptr);
}

CandidateEvidenceOutput VocabularyRescorer::ctcTokenEvaluateCandidates(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings, const Matrix& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity) const {
    // The words are built once and serve both the collector and the pass, so the evidence
    // describes exactly the words that were compared.
    const std::vector<RescorerWordTiming> words = RescorerWordTimings::buildWordTimings(tokenTimings);
    CandidateEvidenceCollector collector{
        .baseText = transcript, .baseWords = {}, .baseWordUTF8Ranges = {}, .candidates = {}};
    for (const RescorerWordTiming& word : words) {
        collector.baseWords.push_back(word.word);
    }
    // The alignment needs the complete word list, so this must follow the loop above. The ranges
    // serve the pass through the collector and are not part of the returned evidence.
    collector.baseWordUTF8Ranges =
        BaseWordAlignment::alignBaseWordsToUTF8Ranges(transcript, collector.baseWords);
    // The rescored text is discarded here, because the pass delivers what this method returns
    // through the collector. Its contents may be moved out only after the pass has finished.
    if (useBKTree_) {
        rescoreWithConstrainedCTCWordCentric(transcript, words, logProbs, frameDuration, cbw, marginSeconds,
                                             minSimilarity, &collector);
    } else {
        rescoreWithConstrainedCTCTermCentric(transcript, words, logProbs, frameDuration, cbw, marginSeconds,
                                             minSimilarity, &collector);
    }
    return {.baseText = std::move(collector.baseText),
            .baseWords = std::move(collector.baseWords),
            .candidates = std::move(collector.candidates)};
}

RescoreOutput VocabularyRescorer::rescoreWithConstrainedCTCTermCentric(
    const std::string& transcript, const std::vector<RescorerWordTiming>& wordTimings, const Matrix& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity,
    CandidateEvidenceCollector* candidateEvidence) const {
    // Without words or frames there is nothing to compare, so the transcript comes back exactly as
    // given, unmodified. It is used only here; past this point the text is rebuilt from the words.
    if (wordTimings.empty() || logProbs.empty()) {
        return {.text = transcript, .replacements = {}, .wasModified = false, .detectedTerms = {}};
    }
    traceStart(false, wordTimings.size(), logProbs, frameDuration, cbw, marginSeconds, minSimilarity);
    std::vector<PendingReplacement> pending;
    // Built once because both the pass and the spotter rescue need the same set of normalized
    // terms.
    const std::unordered_set<std::string> vocabularySet =
        RescorerText::buildVocabularyNormalizedSet(vocabulary_);
    TermCentricPass(vocabulary_, matchEvaluator(), traceLogger())
        .proposeCandidates(wordTimings, normalizedWords(wordTimings), vocabularySet, logProbs, frameDuration,
                           cbw, marginSeconds, minSimilarity, pending, candidateEvidence);
    // The rescue runs with 10 terms and is left out with 11, even when the configuration enables
    // it. It adds to the same pending list, so its proposals compete with those of the pass in a
    // single arbitration. It is not given minSimilarity: changing that argument tunes the
    // term-centric pass alone.
    if (config_.spotterRescueEnabled() && vocabulary_.terms.size() <= 10) {
        spotterRescue().collectSpotterAnchoredCandidates(wordTimings, logProbs, frameDuration, cbw,
                                                         marginSeconds, vocabularySet, pending,
                                                         candidateEvidence);
    }
    return finalize(wordTimings, pending, candidateEvidence);
}

// Differs from the term-centric pass in that candidates come through candidateSearch, with or
// without a tree, and that no spotter rescue follows. Empty words or frames return the transcript
// untouched.
RescoreOutput VocabularyRescorer::rescoreWithConstrainedCTCWordCentric(
    const std::string& transcript, const std::vector<RescorerWordTiming>& wordTimings, const Matrix& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity,
    CandidateEvidenceCollector* candidateEvidence) const {
    if (wordTimings.empty() || logProbs.empty()) {
        return {.text = transcript, .replacements = {}, .wasModified = false, .detectedTerms = {}};
    }
    traceStart(true, wordTimings.size(), logProbs, frameDuration, cbw, marginSeconds, minSimilarity);
    std::vector<PendingReplacement> pending;
    WordCentricPass(vocabulary_, candidateSearch(), matchEvaluator(), traceLogger())
        .proposeCandidates(wordTimings, normalizedWords(wordTimings),
                           RescorerText::buildVocabularyNormalizedSet(vocabulary_), logProbs, frameDuration,
                           cbw, marginSeconds, minSimilarity, pending, candidateEvidence);
    return finalize(wordTimings, pending, candidateEvidence);
}

RescoreOutput VocabularyRescorer::finalize(const std::vector<RescorerWordTiming>& wordTimings,
                                           const std::vector<PendingReplacement>& pending,
                                           CandidateEvidenceCollector* candidateEvidence) const {
    // Each call starts from unmodified words, no occupied positions and an empty replacement list.
    // These locals are lent to the arbiter to work on, so nothing carries over from one transcript
    // to the next.
    std::vector<ModifiedWord> modifiedWords = ReplacementArbiter::unmodifiedWords(wordTimings);
    std::set<int> replacedIndices;
    std::vector<RescoringResult> replacements;
    return ReplacementArbiter::finalizeReplacements(pending, modifiedWords, replacedIndices, replacements,
                                                    candidateEvidence, traceLogger());
}

// Adds one entry for each word, even if normalizing leaves it empty. Index i therefore means the
// same word here and in wordTimings, and skipping entries would shift the positions that the
// passes match up.
std::vector<std::string>
VocabularyRescorer::normalizedWords(const std::vector<RescorerWordTiming>& wordTimings) {
    std::vector<std::string> words;
    words.reserve(wordTimings.size());
    for (const RescorerWordTiming& word : wordTimings) {
        words.push_back(RescorerText::normalizeForSimilarity(word.word));
    }
    return words;
}

// Returns before any message is formatted when tracing is off, so an ordinary pass pays only for
// the null check. The passes call it after their empty-input check, which means that empty input
// leaves no header in the trace.
void VocabularyRescorer::traceStart(bool wordCentric, std::size_t wordCount, const Matrix& logProbs,
                                    double frameDuration, float cbw, double marginSeconds,
                                    float minSimilarity) const {
    const AppLogger* trace = traceLogger();
    if (trace == nullptr) {
        return;
    }
    trace->debug(fmt::format("=== VocabularyRescorer (Constrained CTC - {}) ===",
                             wordCentric ? "Word-Centric" : "Term-Centric"));
    if (wordCentric) {
        trace->debug(fmt::format("Words: {}, Frames: {}, Vocab: {}", wordCount, logProbs.size(),
                                 vocabulary_.terms.size()));
    } else {
        trace->debug(fmt::format("Words: {}, Frames: {}", wordCount, logProbs.size()));
    }
    trace->debug(fmt::format("Frame duration: {:.4f}s", frameDuration));
    trace->debug(fmt::format("CBW: {}, Margin: {}s, MinSimilarity: {}", cbw, marginSeconds, minSimilarity));
    if (wordCentric) {
        // The word-centric pass can also be called directly with the switch off, in which case the
        // trace names a linear scan.
        trace->debug(std::string("Mode: ") + (useBKTree_ ? "BK-tree O(W × log V)" : "Linear scan O(W × V)"));
    }
}

} // namespace sonqua
