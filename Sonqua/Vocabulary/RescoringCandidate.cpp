/*
 * Builds a candidate from a run of word indices, deriving its length, times and token range from
 * the timed words so that these agree with the span.
 */
#include "Sonqua/Vocabulary/RescoringCandidate.h"

#include <utility>

namespace sonqua {

CTCMatchCandidate CTCMatchCandidate::overWords(CandidateOrigin origin, std::string originalPhrase,
                                               std::string vocabTerm, std::optional<std::string> matchedAlias,
                                               std::vector<int> vocabTokens, float similarity,
                                               std::vector<int> span,
                                               const std::vector<RescorerWordTiming>& wordTimings) {
    // May be empty even for a valid span, when a skipped token lies within or between its words.
    const std::optional<HalfOpenRange> tokenRange = RescorerWordTimings::tokenRange(span, wordTimings);
    // First word's start to last word's end: words at 1.0–1.4 and 1.5–2.0 give 1.0–2.0. Indexing
    // here relies on the caller's span being valid.
    const double startTime = wordTimings[static_cast<std::size_t>(span.front())].startTime;
    const double endTime = wordTimings[static_cast<std::size_t>(span.back())].endTime;
    // Read before `span` is moved into the result.
    const auto spanLength = static_cast<int>(span.size());
    return {.origin = origin,
            .originalPhrase = std::move(originalPhrase),
            .vocabTerm = std::move(vocabTerm),
            .matchedAlias = std::move(matchedAlias),
            .vocabTokens = std::move(vocabTokens),
            .similarity = similarity,
            .spanLength = spanLength,
            .spanIndices = std::move(span),
            .tokenRange = tokenRange,
            .spanStartTime = startTime,
            .spanEndTime = endTime};
}

} // namespace sonqua
