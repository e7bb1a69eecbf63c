#pragma once

#include <cstdint>
#include <string>

namespace sonqua {

class NemotronMultilingualTokenizer;

// The trace line of a token choice the vocabulary bias changed, with its line feed:
// "bias-flip: '<blank>'(5.0) -> '▁ne'(1.0)". The plain token is "<blank>" when it is the blank,
// either token "?" without a piece (or without a tokenizer); the logits are the unbiased ones.
std::string biasFlipTraceLine(const NemotronMultilingualTokenizer* tokenizer, std::int64_t blankIdx,
                              std::int64_t plain, std::int64_t picked, float plainLogit, float pickedLogit);

} // namespace sonqua
