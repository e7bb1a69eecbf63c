#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Where a stream window restarts just before the last accepted word, that word and the window's first
// words may repeat each other, overlap, or disagree (the word was cut at the old window's end and the
// new window hears it whole). These word rules over vocabulary pieces and their encoder frames decide
// how many tokens to take back from the accepted text and how many to skip at the window's start.
// A piece that begins with U+2581 or a space starts a new word in the text (a boundary piece).
// Pure functions.
namespace sonqua::WindowSeam {

// One word of a piece list: its comparable core and the frame of its first piece.
struct WordEntry {
    std::string core;
    std::int64_t frame = 0;

    friend bool operator==(const WordEntry&, const WordEntry&) = default;
};

struct Reconciliation {
    // 0, or the number of tokens of the last accepted word.
    std::int64_t droppedPrevious = 0;
    // Tokens to skip at the start of the window.
    std::int64_t droppedCurrent = 0;

    friend bool operator==(const Reconciliation&, const Reconciliation&) = default;
};

// The index of the last boundary piece when it is above 0.
std::optional<std::int64_t> trailingWordStartIndex(std::span<const std::string> pieces);
// After one leading U+2581 and trimming spaces and tabs, a non-empty run of Unicode punctuation.
bool isPunctuationPiece(const std::string& piece);
// A boundary piece that is no punctuation, or a joiner ("'", "’", "-") that a letter piece continues.
bool startsWordPiece(std::span<const std::string> pieces, std::int64_t index);
// The index just past the word starting at `start`; a joiner followed by a letter piece stays inside.
std::int64_t wordExtent(std::span<const std::string> pieces, std::int64_t start);
// The words among the first min(pieces, timestamps, limit) pieces; a word with an empty core counts.
std::vector<WordEntry> words(std::span<const std::string> pieces, std::span<const std::int64_t> timestamps,
                             std::int64_t limit);
std::vector<std::string> firstWordPieces(std::span<const std::string> pieces);
// The pieces joined, marks as spaces, "’" as "'", lower-cased, trimmed of spaces, tabs and punctuation.
std::string wordCore(std::span<const std::string> pieces);

// Reconciles the last accepted word (from `trailingWordStart`) with the window's first tokens. All
// frames are on the stream's axis; the suppressed pieces are those the window decoded but did not emit.
// Inputs whose counts do not fit give (0, 0).
Reconciliation reconcileFinalWindowSeam(std::span<const int> previousTokens,
                                        std::span<const std::int64_t> previousTimestamps,
                                        std::int64_t trailingWordStart, std::span<const int> currentTokens,
                                        std::span<const std::int64_t> currentTimestamps,
                                        std::span<const std::string> currentPieces,
                                        std::span<const std::string> previousPieces,
                                        std::span<const std::string> suppressedPieces,
                                        std::span<const std::int64_t> suppressedTimestamps,
                                        std::int64_t jitterFrames, std::int64_t frameTolerance);

} // namespace sonqua::WindowSeam
