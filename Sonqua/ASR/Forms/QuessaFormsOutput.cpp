/*
 * Checks a prediction's raw scores, then cuts them to the live options and picks one. The
 * probabilities it ranks by are recomputed from the live logits, while the model's own are only
 * checked and passed along. Every check comes before the first copy, so a bad prediction yields an
 * error and no partial output.
 */
#include "Sonqua/ASR/Forms/QuessaFormsOutput.h"

#include <algorithm>
#include <cmath>

#include "Sonqua/ASR/Forms/QuessaFormsError.h"
#include "Sonqua/ASR/Forms/QuessaFormsInput.h"

namespace sonqua {

QuessaFormsOutput QuessaFormsOutput::verify(std::span<const float> logits,
                                            std::span<const float> probabilities, std::size_t optionCount) {
    constexpr std::size_t slots = QuessaFormsInput::maximumOptions;
    // The size checks come first because the slices below rely on them.
    if (optionCount < QuessaFormsInput::minimumOptions || optionCount > slots || logits.size() != slots ||
        probabilities.size() != slots) {
        throw QuessaFormsError::invalidOutput("Unexpected output size");
    }
    const auto finite = [](float value) { return std::isfinite(value); };
    if (!std::all_of(logits.begin(), logits.end(), finite) ||
        !std::all_of(probabilities.begin(), probabilities.end(), finite)) {
        throw QuessaFormsError::invalidOutput("Model outputs contain a nonfinite value");
    }
    if (!std::all_of(probabilities.begin(), probabilities.end(),
                     [](float p) { return p >= 0.0f && p <= 1.0f; })) {
        throw QuessaFormsError::invalidOutput("Probabilities must be between zero and one");
    }
    // The comparison is exact, so even a tiny leftover probability on a padded slot is refused.
    if (!std::all_of(probabilities.begin() + static_cast<std::ptrdiff_t>(optionCount), probabilities.end(),
                     [](float p) { return p == 0.0f; })) {
        throw QuessaFormsError::invalidOutput("Padded options received probability mass");
    }
    QuessaFormsOutput output;
    output.logits.assign(logits.begin(), logits.begin() + static_cast<std::ptrdiff_t>(optionCount));
    output.rawProbabilities.assign(probabilities.begin(),
                                   probabilities.begin() + static_cast<std::ptrdiff_t>(optionCount));
    // Subtracting the largest logit keeps every exponent at or below zero, so nothing overflows
    // and the sum is at least 1. Logits 1000 and 999 become 1 and about 0.368, giving about 0.731
    // and 0.269.
    const float largest = *std::max_element(output.logits.begin(), output.logits.end());
    std::vector<double> exponentials(optionCount);
    double sum = 0.0;
    for (std::size_t i = 0; i < optionCount; ++i) {
        exponentials[i] = std::exp(static_cast<double>(output.logits[i]) - static_cast<double>(largest));
        sum += exponentials[i];
    }
    output.probabilities.resize(optionCount);
    for (std::size_t i = 0; i < optionCount; ++i) {
        output.probabilities[i] = static_cast<float>(exponentials[i] / sum);
        // The strict comparison keeps the earlier option on a tie. It is made after rounding to
        // float, so logits that differ very slightly can tie too.
        if (output.probabilities[i] > output.probabilities[output.selectedIndex]) {
            output.selectedIndex = i;
        }
    }
    return output;
}

} // namespace sonqua
