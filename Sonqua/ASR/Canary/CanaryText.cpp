/*
 * Picks the best-scoring token by a linear scan, and turns finished ids into text by decoding them
 * together and then cleaning the result.
 */
#include "Sonqua/ASR/Canary/CanaryText.h"

#include <limits>

#include "Platform/ML/MultiArray.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/SpecialTokens.h"
#include "Sonqua/Shared/Tokenizer.h"

namespace sonqua {

int CanaryText::argmax(const platform::MultiArray& logits) {
    double best = std::numeric_limits<float>::lowest();
    int bestIndex = 0;
    for (std::size_t i = 0; i < logits.count(); ++i) {
        // number() widens Float16 exactly, subnormals included.
        const double value = logits.number(i);
        if (value > best) {
            best = value;
            bestIndex = static_cast<int>(i);
        }
    }
    return bestIndex;
}

std::string CanaryText::detokenize(std::span<const int> ids, const Tokenizer& tokenizer) {
    // Special tokens go first, so that spaces they leave at either end are caught by the trim.
    const SpecialTokens scanned = SpecialTokens::scan(tokenizer.decode(ids));
    return std::string(platform::trimmingSpacesAndTabs(scanned.text));
}

} // namespace sonqua
