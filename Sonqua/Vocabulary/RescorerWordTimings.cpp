/*
 * Groups recognizer tokens into timed words, then answers which word lies nearest a time and which
 * unbroken token range a run of words covers. The token range stored with a word links the two
 * halves: it is left empty when a skipped token falls inside the word, and a later lookup over a
 * run holding that word then gives nothing. No state is kept between calls.
 */
#include "Sonqua/Vocabulary/RescorerWordTimings.h"

#include <cmath>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

std::vector<RescorerWordTiming>
RescorerWordTimings::buildWordTimings(const std::vector<TokenTiming>& tokenTimings) {
    std::vector<RescorerWordTiming> words;
    std::string currentWord;
    double startTime = 0;
    double lastEndTime = 0;
    std::size_t firstIndex = 0;
    std::size_t endIndex = 0;
    bool contiguous = true;
    bool previousTaken = true;
    // Reads the state of the word being built, so it must run before that state is overwritten for
    // the next word. Text that trims to nothing yields no word.
    const auto closeWord = [&] {
        const std::string_view trimmed = PieceText::trimmingSpaces(currentWord);
        if (trimmed.empty()) {
            return;
        }
        std::optional<HalfOpenRange> tokenRange;
        if (contiguous) {
            tokenRange =
                HalfOpenRange{static_cast<std::int64_t>(firstIndex), static_cast<std::int64_t>(endIndex)};
        }
        words.push_back({.word = std::string(trimmed),
                         .startTime = startTime,
                         .endTime = lastEndTime,
                         .tokenRange = tokenRange});
    };
    for (std::size_t index = 0; index < tokenTimings.size(); ++index) {
        const TokenTiming& token = tokenTimings[index];
        if (token.token.empty() || token.token == "<blank>" || token.token == "<pad>") {
            // Breaks the range only if the same word goes on. With "he", "<blank>", "llo" the word
            // gets no range; a blank between two words leaves both ranges intact but not
            // adjoining.
            previousTaken = false;
            continue;
        }
        const std::optional<std::string_view> afterBoundary = PieceText::afterWordStart(token.token);
        // A piece that is only the mark leaves `currentWord` empty, so the next piece restarts the
        // word with its own start time and index.
        if (afterBoundary || currentWord.empty()) {
            closeWord();
            currentWord = std::string(afterBoundary.value_or(token.token));
            startTime = token.startTime;
            firstIndex = index;
            contiguous = true;
        } else {
            // Untrimmed on purpose: a word of spaces so far still takes the piece.
            currentWord += token.token;
            contiguous = contiguous && previousTaken;
        }
        // Set after `closeWord`, which still needs the previous token's end.
        lastEndTime = token.endTime;
        endIndex = index + 1;
        previousTaken = true;
    }
    closeWord();
    return words;
}

std::optional<NearestWord> RescorerWordTimings::nearestWord(const std::vector<RescorerWordTiming>& words,
                                                            double toCenter) {
    std::optional<NearestWord> nearest;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const double delta = std::abs((words[index].startTime + words[index].endTime) * 0.5 - toCenter);
        if (!nearest || delta < nearest->delta) {
            nearest = NearestWord{.index = index, .delta = delta};
        }
    }
    return nearest;
}

std::optional<HalfOpenRange>
RescorerWordTimings::tokenRange(const std::vector<int>& wordIndices,
                                const std::vector<RescorerWordTiming>& wordTimings) {
    if (wordIndices.empty()) {
        return std::nullopt;
    }
    std::optional<HalfOpenRange> range;
    int previous = 0;
    for (const int index : wordIndices) {
        if (index < 0 || static_cast<std::size_t>(index) >= wordTimings.size()) {
            return std::nullopt;
        }
        const std::optional<HalfOpenRange>& wordRange =
            wordTimings[static_cast<std::size_t>(index)].tokenRange;
        if (!wordRange) {
            return std::nullopt;
        }
        if (!range) {
            range = *wordRange;
        } else {
            // Ranges [0, 2) and [2, 5) merge to [0, 5); [0, 2) and [3, 5) do not, as token 2
            // belongs to neither word.
            if (index != previous + 1 || wordRange->lowerBound != range->upperBound) {
                return std::nullopt;
            }
            range->upperBound = wordRange->upperBound;
        }
        previous = index;
    }
    return range;
}

} // namespace sonqua
