#pragma once

#include <span>
#include <string>

namespace platform {
class MultiArray;
}

namespace sonqua {

class Tokenizer;

// Turning Canary's projection scores into a token and its tokens into text.
struct CanaryText {
    CanaryText() = delete;

    // The flat index of the largest element (through the strides; Float16 widened exactly). Only a
    // value strictly above the best so far replaces it, starting from the most negative finite float,
    // so the first of equal maxima wins and an array of nothing larger (all NaN, say) gives 0.
    static int argmax(const platform::MultiArray& logits);

    // The tokenizer's text of the ids with every "<|...|>" token removed and spaces and tabs trimmed.
    static std::string detokenize(std::span<const int> ids, const Tokenizer& tokenizer);
};

} // namespace sonqua
