/*
 * Settles which proposed replacements may change the transcript when several claim the same words.
 * Proposals are ranked, then accepted greedily as long as their words are free. The accepted ones
 * are written into the word list, recorded as results and reported to the evidence collector, and
 * the text is joined from the words that remain. The word list, the replaced indices and the
 * results belong to the caller and carry over from one call to the next.
 */
#include "Sonqua/Vocabulary/ReplacementArbiter.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/CandidateEvidenceRecorder.h"

namespace sonqua {

namespace {

// Similarities within 0.05 of each other count as one bucket; halves round away from zero.
long similarityBucket(float similarity) {
    // Buckets are centred on the multiples of 0.05: 0.88 and 0.91 both give 18, while 0.87 gives
    // 17. Comparing bucket numbers instead of testing how far apart two similarities are keeps the
    // order transitive, which the sort requires.
    return std::lround(similarity / 0.05f);
}

} // namespace

ReplacementArbitration
ReplacementArbiter::arbitratePendingReplacements(const std::vector<PendingReplacement>& pending,
                                                 std::set<int> occupiedIndices) {
    // Works on a copy, because the input is const and accepted entries are moved out of it below.
    std::vector<PendingReplacement> sorted = pending;
    // Within a bucket a shorter span wins whatever the exact similarities, so that a confident
    // single word is not swallowed by a compound that is only marginally closer.
    std::ranges::stable_sort(sorted, [](const PendingReplacement& a, const PendingReplacement& b) {
        const long bucketA = similarityBucket(a.similarity);
        const long bucketB = similarityBucket(b.similarity);
        if (bucketA != bucketB) {
            return bucketA > bucketB;
        }
        // A one-word candidate at 0.88 thus goes before a two-word one at 0.91, both being in
        // bucket 18. Entries equal in all three keys stay in proposal order, as the sort is
        // stable.
        if (a.candidate.spanLength != b.candidate.spanLength) {
            return a.candidate.spanLength < b.candidate.spanLength;
        }
        return a.similarity > b.similarity;
    });
    ReplacementArbitration arbitration;
    for (PendingReplacement& replacement : sorted) {
        const std::vector<int>& span = replacement.candidate.spanIndices;
        // One shared word is enough to refuse the whole span. If {3} has been accepted, {3, 4} is
        // refused and word 4 stays free for a later candidate.
        if (std::ranges::any_of(span, [&](int index) { return occupiedIndices.contains(index); })) {
            if (replacement.candidateID) {
                arbitration.rejectedCandidateIDs.insert(*replacement.candidateID);
            }
            continue;
        }
        // Must come before the move below, since `span` refers into `replacement`.
        occupiedIndices.insert(span.begin(), span.end());
        arbitration.accepted.push_back(std::move(replacement));
    }
    return arbitration;
}

RescoreOutput ReplacementArbiter::finalizeReplacements(const std::vector<PendingReplacement>& pending,
                                                       std::vector<ModifiedWord>& modifiedWords,
                                                       std::set<int>& replacedIndices,
                                                       std::vector<RescoringResult>& replacements,
                                                       CandidateEvidenceCollector* candidateEvidence,
                                                       const AppLogger* trace) {
    // The arbiter takes the indices by value, so this call leaves `replacedIndices` as it was; the
    // loop below adds the words really taken.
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
        // The first index of the span receives the whole replacement and the others become empty
        // strings. Entries are not erased, so the indices of later spans still fit and each word
        // keeps its times. A replacement for {2, 3} goes to word 2 and leaves word 3 empty.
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
        CandidateEvidenceRecorder::reconcileLegacyOutcomes(candidateEvidence->candidates, appliedIDs);
    }
    std::string text;
    for (const ModifiedWord& word : modifiedWords) {
        // Words emptied by a merge are passed over, so they leave no double space.
        if (word.word.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += word.word;
    }
    if (trace != nullptr) {
        trace->debug("Final: " + text);
        trace->debug(fmt::format("Replacements: {}", replacements.size()));
        trace->debug(std::string(43, '='));
    }
    // The results include those the caller's list already held, so `wasModified` is also true when
    // only an earlier call replaced something.
    return {.text = std::move(text),
            .replacements = replacements,
            .wasModified = !replacements.empty(),
            .detectedTerms = {}};
}

std::vector<ModifiedWord>
ReplacementArbiter::unmodifiedWords(const std::vector<RescorerWordTiming>& wordTimings) {
    std::vector<ModifiedWord> words;
    words.reserve(wordTimings.size());
    for (const RescorerWordTiming& word : wordTimings) {
        words.push_back({.word = word.word, .startTime = word.startTime, .endTime = word.endTime});
    }
    return words;
}

} // namespace sonqua
