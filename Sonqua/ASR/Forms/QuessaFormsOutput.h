#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sonqua {

// The forms model's scores for the live options, checked.
struct QuessaFormsOutput {
    std::size_t selectedIndex = 0;
    // The first n model logits.
    std::vector<float> logits;
    // Softmax of those logits.
    std::vector<float> probabilities;
    // The model's own probabilities of the first n slots.
    std::vector<float> rawProbabilities;

    // The 32 logits and probabilities of a prediction for `optionCount` options. Throws
    // QuessaFormsError.invalidOutput for other sizes, a value that is not finite, a probability outside
    // [0, 1] or any mass on a padded slot. The first of equal probabilities is selected.
    static QuessaFormsOutput verify(std::span<const float> logits, std::span<const float> probabilities,
                                    std::size_t optionCount);
};

} // namespace sonqua
