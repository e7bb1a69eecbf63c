/*
 * Entry points that rescore a transcript against CTC log-probabilities, with the helpers that
 * prepare word lists and the opening trace. Both entry points group the token timings into words,
 * then hand them to the word-centric pass when the BK-tree is on and to the term-centric pass
 * otherwise. The evidence variant runs the same pass with a collector and returns what was
 * collected.
 */
#include <fmt/format.h>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

VocabularyRescorer::RescoreOutput VocabularyRescorer::ctcTokenRescore(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings, const Matrix& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity) const {
    const std::vector<WordTiming> words = buildWordTimings(tokenTimings);
    if (useBKTree_) {
        // The null collector means that no evidence is gathered; the pass's own output is the
        // result.
        return rescoreWithConstrainedCTCWordCentric(transcript, words, logProbs, frameDuration, cbw,
                                                    marginSeconds, minSimilarity, nullptr);
    }
    return rescoreWithConstrainedCTCTermCentric(transcript, words, logProbs, frameDuration, cbw,
                                                marginSeconds, minSimilarity, nullptr);
}

VocabularyRescorer::CandidateEvidenceOutput VocabularyRescorer::ctcTokenEvaluateCandidates(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings, const Matrix& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity) const {
    const std::vector<WordTiming> words = buildWordTimings(tokenTimings);
    CandidateEvidenceCollector collector{
        .baseText = transcript, .baseWords = {}, .baseWordUTF8Ranges = {}, .candidates = {}};
    for (const WordTiming& word : words) {
        collector.baseWords.push_back(word.word);
    }
    // Aligns against the complete word list, so it has to follow the loop above and come before
    // the pass.
    collector.baseWordUTF8Ranges = alignBaseWordsToUTF8Ranges(transcript, collector.baseWords);
    if (useBKTree_) {
        // The pass's return value is dropped: what counts here is what it leaves in the collector.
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

// One entry per word in the same order, with no replacement noted: fields not named here keep
// their defaults.
std::vector<VocabularyRescorer::ModifiedWord>
VocabularyRescorer::unmodifiedWords(const std::vector<WordTiming>& wordTimings) {
    std::vector<ModifiedWord> words;
    words.reserve(wordTimings.size());
    for (const WordTiming& word : wordTimings) {
        words.push_back({.word = word.word, .startTime = word.startTime, .endTime = word.endTime});
    }
    return words;
}

// Entry i belongs to word i even when normalizing leaves nothing. The empty string is kept, since
// dropping it would shift the later entries against the word timings; WordCentricPass reads both
// lists with one index and skips the empty ones.
std::vector<std::string> VocabularyRescorer::normalizedWords(const std::vector<WordTiming>& wordTimings) {
    std::vector<std::string> words;
    words.reserve(wordTimings.size());
    for (const WordTiming& word : wordTimings) {
        words.push_back(normalizeForSimilarity(word.word));
    }
    return words;
}

void VocabularyRescorer::traceStart(bool wordCentric, std::size_t wordCount, const Matrix& logProbs,
                                    double frameDuration, float cbw, double marginSeconds,
                                    float minSimilarity) const {
    // A null logger means tracing is off, and the early return then saves the formatting.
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
        trace->debug(std::string("Mode: ") + (useBKTree_ ? "BK-tree O(W × log V)" : "Linear scan O(W × V)"));
    }
}

} // namespace sonqua
