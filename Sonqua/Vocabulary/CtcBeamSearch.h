#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {
class MultiArray;
}

namespace sonqua {

struct ARPALanguageModel;

// Frames and pieces as in CtcDecoding.h. Pure functions, safe on any thread.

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

} // namespace sonqua
