/*
 * Holds the rescoring settings and scales the context-biasing weight by the number of tokens in a
 * term. Short terms can get less weight and long ones more, with the base weight unchanged in
 * between.
 */
#include "Sonqua/Vocabulary/VocabularyRescorerConfig.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "Sonqua/Vocabulary/ContextBiasingConstants.h"

namespace sonqua {

VocabularyRescorerConfig::VocabularyRescorerConfig(bool useAdaptiveThresholds, int referenceTokenCount,
                                                   int shortTermCbwTaperPivot,
                                                   float shortTermCbwTaperExponent,
                                                   float spotterRescueMinSimilarity,
                                                   float spotterRescueMultiWordMinSimilarity,
                                                   bool spotterRescueEnabled)
    : useAdaptiveThresholds_(useAdaptiveThresholds), referenceTokenCount_(referenceTokenCount),
      shortTermCbwTaperPivot_(shortTermCbwTaperPivot), shortTermCbwTaperExponent_(shortTermCbwTaperExponent),
      spotterRescueMinSimilarity_(spotterRescueMinSimilarity),
      spotterRescueMultiWordMinSimilarity_(spotterRescueMultiWordMinSimilarity),
      spotterRescueEnabled_(spotterRescueEnabled) {
    // Only this count is checked. adaptiveCbw divides by it and takes a logarithm, so zero or a
    // negative value has to be refused here.
    if (referenceTokenCount < 1) {
        throw std::invalid_argument("referenceTokenCount must be at least 1, not " +
                                    std::to_string(referenceTokenCount));
    }
}

float VocabularyRescorerConfig::adaptiveCbw(float baseCbw, int tokenCount) const {
    if (!useAdaptiveThresholds_) {
        return baseCbw;
    }
    // The taper is tested first and wins even if the count also exceeds the reference. A pivot
    // below 2 turns it off. With pivot 4 and exponent 1, a 2-token term gets half the base weight;
    // a count of 0 is treated as 1.
    if (shortTermCbwTaperPivot_ >= 2 && tokenCount < shortTermCbwTaperPivot_) {
        const float fraction =
            static_cast<float>(std::max(tokenCount, 1)) / static_cast<float>(shortTermCbwTaperPivot_);
        return baseCbw * std::pow(fraction, shortTermCbwTaperExponent_);
    }
    if (tokenCount > referenceTokenCount_) {
        // Each doubling beyond the reference adds 30 percent of the base weight. With a reference
        // of 3 and 12 tokens there are two doublings, so a base of 3.0 becomes 4.8.
        const float doublings =
            std::log2(static_cast<float>(tokenCount) / static_cast<float>(referenceTokenCount_));
        return baseCbw * (1.0f + 0.3f * doublings);
    }
    return baseCbw;
}

const VocabularyRescorerConfig& VocabularyRescorerConfig::defaultConfig() {
    // Built on the first call and shared from then on; C++ makes this initialization safe when
    // several threads call at once.
    static const VocabularyRescorerConfig preset(
        ContextBiasingConstants::defaultUseAdaptiveThresholds,
        ContextBiasingConstants::defaultReferenceTokenCount,
        ContextBiasingConstants::defaultShortTermCbwTaperPivot(),
        ContextBiasingConstants::defaultShortTermCbwTaperExponent(),
        ContextBiasingConstants::defaultSpotterRescueMinSimilarity(),
        ContextBiasingConstants::defaultSpotterRescueMultiWordMinSimilarity(),
        ContextBiasingConstants::defaultSpotterRescueEnabled());
    return preset;
}

} // namespace sonqua
