/*
 * Walks the text as a list of grapheme clusters with a start position that only moves forward.
 * Each round searches a window of maxLength clusters backwards for a break, emits the trimmed
 * piece and skips white space; what fits in one window is emitted last. Positions count clusters,
 * not bytes, so a letter and its combining mark stay together.
 */
#include "Sonqua/TTS/Shared/PhonemeChunker.h"

#include <algorithm>

#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/TTS/Shared/SpeechCharacters.h"

namespace sonqua {

namespace {

void addTrimmed(std::vector<std::string>& chunks, const std::vector<std::string>& characters,
                std::size_t begin, std::size_t end) {
    std::string piece;
    for (std::size_t index = begin; index < end; ++index) {
        piece += characters[index];
    }
    const std::string_view trimmed = platform::trimmingWhitespace(piece);
    // A piece of nothing but white space adds no chunk.
    if (!trimmed.empty()) {
        chunks.emplace_back(trimmed);
    }
}

} // namespace

const std::set<std::string>& PhonemeChunker::defaultBoundaryPunctuation() {
    static const std::set<std::string> punctuation{",", ".", ";", ":", "!", "?", "\u2026", "\u2014"};
    return punctuation;
}

std::vector<std::string> PhonemeChunker::chunk(std::string_view text, std::size_t maxLength,
                                               const std::set<std::string>& boundaryPunctuation) {
    // A zero limit could never move forward.
    maxLength = std::max<std::size_t>(maxLength, 1);
    const std::vector<std::string> characters = platform::graphemes(text);
    const std::size_t count = characters.size();
    std::vector<std::string> chunks;
    if (count == 0) {
        return chunks;
    }
    if (count <= maxLength) {
        addTrimmed(chunks, characters, 0, count);
        return chunks;
    }
    const auto isWhitespace = [&](std::size_t index) {
        return SpeechCharacters::isWhitespace(characters[index]);
    };
    std::size_t start = 0;
    while (start < count && isWhitespace(start)) {
        ++start;
    }
    // Each round moves start forward by at least one, so the loop ends; start stays at or below
    // count, so the unsigned subtraction cannot wrap.
    while (count - start > maxLength) {
        const std::size_t windowEnd = start + maxLength;
        std::size_t cut = windowEnd;
        // The start itself is never a break: the chunk would be empty.
        for (std::size_t index = windowEnd - 1; index > start; --index) {
            // With "ab cd ef" and a limit of 4, the first window ends at 4 and the space at 2
            // gives cut 3 and "ab"; the next starts at 3 and gives "cd", and "ef" is left for the
            // tail.
            if (isWhitespace(index) || boundaryPunctuation.contains(characters[index])) {
                cut = index + 1;
                break;
            }
        }
        addTrimmed(chunks, characters, start, cut);
        start = cut;
        while (start < count && isWhitespace(start)) {
            ++start;
        }
    }
    if (start < count) {
        addTrimmed(chunks, characters, start, count);
    }
    return chunks;
}

} // namespace sonqua
