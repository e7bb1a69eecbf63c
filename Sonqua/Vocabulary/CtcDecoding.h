#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {
class MultiArray;
}

namespace sonqua {

struct ARPALanguageModel;

// Turning the frame-by-frame log-probabilities of a CTC model into text: greedily, or by a prefix
// beam search in which a word language model scores each completed word. Frames are lists of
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

// A CTC prefix beam search over the `tokenCandidates` likeliest tokens of each frame, keeping the
// `beamWidth` best prefixes. With a language model (null for none) each word is scored once it is
// complete, at the next word-initial piece or at the end: `wordBonus` + `lmWeight` × its log-probability
// after the previous word. The text is spelled from the best prefix's ids. An id beyond a frame's
// length, like a blank id outside the frame, counts as impossible in that frame.
std::string ctcBeamSearch(const std::vector<std::vector<float>>& logProbs,
                          const std::map<int, std::string>& vocabulary, const ARPALanguageModel* lm,
                          int beamWidth, float lmWeight, float wordBonus, int blankId, int tokenCandidates);
std::string ctcBeamSearch(const platform::MultiArray& logProbs, const std::map<int, std::string>& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight, float wordBonus,
                          int blankId, int tokenCandidates);

// log(e^a + e^b) in single precision; the other value when one is −∞.
float logAddExp(float a, float b);

} // namespace sonqua
