/*
 * Decides which proposed replacements win when several want the same words, then writes the
 * winners into the word list and rebuilds the text. Arbitration is greedy: proposals are ranked,
 * and one is accepted only if none of its word positions is taken yet. The set of replaced
 * positions links the two steps, being read as already occupied before arbitration and extended as
 * winners are applied.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

namespace {

// Similarities within 0.05 of each other count as one bucket; halves round away from zero.
long similarityBucket(float similarity) {
    // 0.84 gives 16.8 and 0.86 gives 17.2, so both land in bucket 17, while 0.88 gives 17.6 and
    // lands in 18. Comparing whole buckets keeps the sort order consistent; a test for "closer
    // than 0.05" would not be transitive, which sorting requires.
    return std::lround(similarity / 0.05f);
}

} // namespace

VocabularyRescorer::ReplacementArbitration
VocabularyRescorer::arbitratePendingReplacements(const std::vector<PendingReplacement>& pending,
                                                 std::set<int> occupiedIndices) {
    std::vector<PendingReplacement> sorted = pending;
    // Within a bucket a shorter span wins whatever the exact similarities, so that a confident
    // single word is not swallowed by a compound that is only marginally closer.
    std::ranges::stable_sort(sorted, [](const PendingReplacement& a, const PendingReplacement& b) {
        // A single word at 0.84 ranks before a two-word span at 0.86, since both are in bucket 17
        // and the shorter span wins. At 0.88 the longer span would be in bucket 18 and rank first.
        // Full ties keep the order in which they were proposed.
        const long bucketA = similarityBucket(a.similarity);
        const long bucketB = similarityBucket(b.similarity);
        if (bucketA != bucketB) {
            return bucketA > bucketB;
        }
        if (a.candidate.spanLength != b.candidate.spanLength) {
            return a.candidate.spanLength < b.candidate.spanLength;
        }
        return a.similarity > b.similarity;
    });
    ReplacementArbitration arbitration;
    for (PendingReplacement& replacement : sorted) {
        const std::vector<int>& span = replacement.candidate.spanIndices;
        // A rejected proposal occupies nothing. If {3} is accepted and {3, 4} rejected, a later
        // {4} can still win.
        if (std::ranges::any_of(span, [&](int index) { return occupiedIndices.contains(index); })) {
            if (replacement.candidateID) {
                arbitration.rejectedCandidateIDs.insert(*replacement.candidateID);
            }
            continue;
        }
        // This must come before the move below, because span refers into the replacement being
        // moved.
        occupiedIndices.insert(span.begin(), span.end());
        arbitration.accepted.push_back(std::move(replacement));
    }
    return arbitration;
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::finalizeReplacements(
    const std::vector<PendingReplacement>& pending, std::vector<ModifiedWord>& modifiedWords,
    std::set<int>& replacedIndices, std::vector<RescoringResult>& replacements,
    CandidateEvidenceCollector* candidateEvidence) const {
    const ReplacementArbitration arbitration = arbitratePendingReplacements(pending, replacedIndices);
    std::set<int> appliedIDs;
    for (const PendingReplacement& replacement : arbitration.accepted) {
        const std::vector<int>& span = replacement.candidate.spanIndices;
        if (replacement.candidateID) {
            appliedIDs.insert(*replacement.candidateID);
        }
        if (span.empty()) {
            continue;
        }
        // The first word of the span takes the whole replacement and the rest become empty instead
        // of being erased, so the indices of later spans stay valid. For span {1, 2}, word 1 holds
        // the new text and word 2 is left out when the text is joined.
        bool first = true;
        for (const int index : span) {
            // Span indices come from the passes and lie inside the words; checked all the same.
            if (index >= 0 && static_cast<std::size_t>(index) < modifiedWords.size()) {
                modifiedWords[static_cast<std::size_t>(index)].word =
                    first ? replacement.result.replacement : std::string();
            }
            first = false;
            replacedIndices.insert(index);
        }
        replacements.push_back({.originalWord = replacement.candidate.originalPhrase,
                                .originalScore = replacement.result.originalScore,
                                .replacementWord = replacement.result.replacement,
                                .replacementScore = replacement.result.boostedVocabScore,
                                .shouldReplace = true,
                                .reason = replacement.result.reason});
    }
    if (candidateEvidence != nullptr) {
        reconcileLegacyOutcomes(candidateEvidence->candidates, appliedIDs);
    }
    // Words are joined by single spaces, so the spacing of the original transcript is not kept.
    std::string text;
    for (const ModifiedWord& word : modifiedWords) {
        if (word.word.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += word.word;
    }
    if (const AppLogger* trace = traceLogger()) {
        trace->debug("Final: " + text);
        trace->debug(fmt::format("Replacements: {}", replacements.size()));
        trace->debug(std::string(43, '='));
    }
    return {.text = std::move(text),
            .replacements = replacements,
            .wasModified = !replacements.empty(),
            .detectedTerms = {}};
}

} // namespace sonqua
