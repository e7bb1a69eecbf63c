#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Sonqua/ASR/LongAudio/DecodedToken.h"
#include "Sonqua/ASR/LongAudio/SeamPlanner.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// Joins the token lists of the windows a SeamPlanner laid out into the recording's one list. Each word
// (a word-initial piece, the pieces that continue it and the punctuation after it) comes from the window
// whose own stretch holds its first piece's time, so a seam in a pause needs no matching: no word crosses
// it. Where a seam lies in speech, the words both windows heard around it are matched one to one, so that
// a word said twice and heard twice by both stays twice, and the lists are joined at the matched word
// nearest the seam.
//
// At every seam the sentence reads on as one pass would write it: a window that begins after a pause
// heard the last word before it in its lead-in, and its punctuation there, decided with the words that
// follow, replaces the earlier window's, which ended its audio there, unless it says nothing there and
// begins the next word with a capital; where a seam lies in speech, the first word after it has the case
// the window before wrote; and a first word that was the first its window heard keeps no capital that only
// its window's start gave it where the sentence goes on.
class SeamJoiner {
public:
    explicit SeamJoiner(Vocabulary vocabulary);

    // `windows[i]` holds what plan[i] decoded, timestamps global.
    std::vector<DecodedToken> join(const std::vector<std::vector<DecodedToken>>& windows,
                                   const std::vector<PlannedWindow>& plan) const;

    // Frames two windows' timestamps of one word may differ by.
    static constexpr std::int64_t sameWordFrames = 6;

private:
    struct Word {
        // Tokens [begin, end) of its window's list; those from `punctuation` on are the punctuation after it.
        std::size_t begin = 0;
        std::size_t punctuation = 0;
        std::size_t end = 0;
        std::int64_t start = 0;
        // Lower-cased, without punctuation; empty for a lone punctuation mark.
        std::string core;
        // Its first letter is a capital.
        bool capitalised = false;
        bool startsLowerCase = false;
        bool endsSentence = false;
    };

    std::vector<Word> words(const std::vector<DecodedToken>& tokens) const;
    // The token with its first letter in the other case, where the vocabulary has that piece.
    std::optional<int> withFirstLetter(int token, bool upper) const;

    Vocabulary vocabulary_;
    std::unordered_map<std::string, int> ids_;
};

} // namespace sonqua
