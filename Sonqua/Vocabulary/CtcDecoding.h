#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {
class MultiArray;
}

namespace sonqua {

// Turning the frame-by-frame log-probabilities of a CTC model into text greedily (CtcBeamSearch.h
// searches with a word language model). Frames are lists of
// log-probabilities indexed by token id, or a [batch, frames, vocabulary] array of which batch 0 is
// read (through its strides and element type; an array of another rank decodes to the empty
// text). Pieces follow the SentencePiece convention: a word-initial piece begins with "▁".
// Pure functions, safe on any thread.

// The pieces of the ids joined (ids without a piece are skipped), each "▁" a space, with spaces and
// tabs trimmed from both ends.
std::string decodeCtcTokenIds(const std::vector<int>& tokenIds, const std::map<int, std::string>& vocabulary);

// The best id of every frame (the lowest on a tie), repeats collapsed and blanks dropped; a blank
// between two equal ids keeps both. Empty frames are skipped.
std::string ctcGreedyDecode(const std::vector<std::vector<float>>& logProbs,
                            const std::map<int, std::string>& vocabulary, int blankId);
std::string ctcGreedyDecode(const platform::MultiArray& logProbs,
                            const std::map<int, std::string>& vocabulary, int blankId);

// log(e^a + e^b) in single precision; the other value when one is −∞.
float logAddExp(float a, float b);

} // namespace sonqua
