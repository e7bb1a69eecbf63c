#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/HalfOpenRange.h"

namespace sonqua {

struct TokenTiming;

// One word of the transcript as the rescorer sees it; not the recognizer's WordTiming.
struct RescorerWordTiming {
    // Without the word-boundary mark and surrounding spaces or tabs.
    std::string word;
    // Seconds: start of the first token, end of the last.
    double startTime = 0;
    double endTime = 0;
    // Indices of the word's tokens in the list it was built from; absent when a skipped
    // token lies between two of them.
    std::optional<HalfOpenRange> tokenRange;

    friend bool operator==(const RescorerWordTiming&, const RescorerWordTiming&) = default;
};

struct NearestWord {
    std::size_t index = 0;
    // Seconds between the word's centre and the time asked about.
    double delta = 0;

    friend bool operator==(const NearestWord&, const NearestWord&) = default;
};

// The rescorer's words from the recognizer's sub-word tokens, and where they lie in time and in
// the token list. Pure functions, safe on any thread.
class RescorerWordTimings {
public:
    // Joins sub-word tokens into words: a token starting with the word-boundary mark or a space
    // starts a word, any other extends the current one; empty, "<blank>" and "<pad>" tokens are
    // skipped and break the word's token range.
    static std::vector<RescorerWordTiming> buildWordTimings(const std::vector<TokenTiming>& tokenTimings);
    // The word whose centre is nearest to `toCenter` seconds, the earlier one on a tie.
    static std::optional<NearestWord> nearestWord(const std::vector<RescorerWordTiming>& words,
                                                  double toCenter);
    // The token range of consecutive words whose ranges adjoin; nothing otherwise.
    static std::optional<HalfOpenRange> tokenRange(const std::vector<int>& wordIndices,
                                                   const std::vector<RescorerWordTiming>& wordTimings);
};

} // namespace sonqua
