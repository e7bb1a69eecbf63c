#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sonqua {

// The option the forms scorer chose for a context, with the scores of every option.
struct QuessaFormsResult {
    std::size_t selectedIndex = 0;
    // As the caller gave it, also when it was cut for the model.
    std::string selectedOption;
    // Softmax of the live logits, one per option.
    std::vector<float> probabilities;
    // The model's own probabilities, one per option.
    std::vector<float> rawProbabilities;
    std::vector<float> logits;
    bool contextWasTruncated = false;
    std::vector<std::size_t> truncatedOptionIndices;

    friend bool operator==(const QuessaFormsResult&, const QuessaFormsResult&) = default;
};

} // namespace sonqua
