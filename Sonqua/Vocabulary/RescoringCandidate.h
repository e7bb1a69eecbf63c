#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/HalfOpenRange.h"
#include "Sonqua/Vocabulary/RescorerWordTimings.h"

namespace sonqua {

// Which pass proposed a candidate.
enum class CandidateOrigin { wordCentric, termCentricSingleWord, termCentricMultiWord, spotterRescue };

// A span of transcript words and the term that might replace it.
struct CTCMatchCandidate {
    CandidateOrigin origin = CandidateOrigin::wordCentric;
    // The span's words as recognized, joined by single spaces.
    std::string originalPhrase;
    std::string vocabTerm;
    // The alias whose form gave the similarity, when one did.
    std::optional<std::string> matchedAlias;
    std::vector<int> vocabTokens;
    float similarity = 0;
    int spanLength = 0;
    // Ascending and consecutive word indices.
    std::vector<int> spanIndices;
    // Recognizer token indices covered by the span.
    std::optional<HalfOpenRange> tokenRange;
    double spanStartTime = 0;
    double spanEndTime = 0;

    // The candidate over the words at `span` (not empty, ascending, inside `wordTimings`): its
    // length, token range and times taken from those words.
    static CTCMatchCandidate overWords(CandidateOrigin origin, std::string originalPhrase,
                                       std::string vocabTerm, std::optional<std::string> matchedAlias,
                                       std::vector<int> vocabTokens, float similarity, std::vector<int> span,
                                       const std::vector<RescorerWordTiming>& wordTimings);

    friend bool operator==(const CTCMatchCandidate&, const CTCMatchCandidate&) = default;
};

struct CTCMatchResult {
    bool shouldReplace = false;
    // Both scores were computed and finite.
    bool comparisonWasPerformed = false;
    // −∞ when not computed.
    float originalScore = 0;
    // The term's score plus the weight; its raw score when no comparison was made.
    float boostedVocabScore = 0;
    // Each absent when not computed or not finite.
    std::optional<float> rawVocabularyCTCScore;
    std::optional<float> rawOriginalCTCScore;
    std::optional<float> effectiveBoost;
    std::string replacement;
    std::string reason;

    friend bool operator==(const CTCMatchResult&, const CTCMatchResult&) = default;
};

// A candidate that won its comparison.
struct PendingReplacement {
    // Absent when no evidence is collected.
    std::optional<int> candidateID;
    CTCMatchCandidate candidate;
    CTCMatchResult result;
    float similarity = 0;

    friend bool operator==(const PendingReplacement&, const PendingReplacement&) = default;
};

} // namespace sonqua
