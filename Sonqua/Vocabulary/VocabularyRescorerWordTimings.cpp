/*
 * Turns token timings into timed words and finds the word nearest to a point in time. Tokens are
 * read once, in order: one that starts a word closes the word so far, others are appended to it. A
 * word starts with its first token and ends with its last.
 */
#include <cmath>

#include "Sonqua/Vocabulary/VocabularyRescorer.h"

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

std::vector<VocabularyRescorer::WordTiming>
VocabularyRescorer::buildWordTimings(const std::vector<TokenTiming>& tokenTimings) {
    std::vector<WordTiming> words;
    std::string currentWord;
    double startTime = 0;
    double lastEndTime = 0;
    std::size_t firstIndex = 0;
    std::size_t endIndex = 0;
    bool contiguous = true;
    bool previousTaken = true;
    // Stores the word gathered so far, or nothing if it holds only spaces. It runs at each word
    // start and once after the loop, without which the last word would be lost.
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
            // A gap counts only if the word goes on after it: " he", "<blank>", "llo" give "hello"
            // without a token range, while a blank after the last piece changes nothing.
            previousTaken = false;
            continue;
        }
        const std::optional<std::string_view> afterBoundary = PieceText::afterWordStart(token.token);
        // A bare boundary mark leaves currentWord empty, so the next piece opens the word anew and
        // gives it its start time.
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
        lastEndTime = token.endTime;
        endIndex = index + 1;
        previousTaken = true;
    }
    closeWord();
    return words;
}

std::optional<VocabularyRescorer::NearestWord>
VocabularyRescorer::nearestWord(const std::vector<WordTiming>& words, double toCenter) {
    std::optional<NearestWord> nearest;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const double delta = std::abs((words[index].startTime + words[index].endTime) * 0.5 - toCenter);
        // Strictly less, so the earlier of two equally near words wins; no words give no result.
        if (!nearest || delta < nearest->delta) {
            nearest = NearestWord{.index = index, .delta = delta};
        }
    }
    return nearest;
}

} // namespace sonqua
