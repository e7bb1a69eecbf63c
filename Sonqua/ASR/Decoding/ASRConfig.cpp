/*
 * Builds the recognizer's configuration from explicit values, with lower bounds applied on the way
 * in, and holds the shared default one.
 */
#include "Sonqua/ASR/Decoding/ASRConfig.h"

#include <algorithm>
#include <cmath>

namespace sonqua {

// NaN is tested first because std::max(NaN, 0.5) compares false and would return the NaN.
ASRConfig::ASRConfig(std::int64_t rate, TdtConfig tdt, std::int64_t hiddenSize, std::int64_t concurrency,
                     bool streaming, std::int64_t threshold, std::optional<bool> melChunkContext,
                     bool dualDecode, bool repairSeams, double minimumSeamGap)
    : sampleRate(rate), tdtConfig(std::move(tdt)), encoderHiddenSize(hiddenSize),
      parallelChunkConcurrency(std::max<std::int64_t>(concurrency, 1)), streamingEnabled(streaming),
      streamingThreshold(threshold), melChunkContextOverride(melChunkContext),
      dualDecodeArbitration(dualDecode), seamGapRepair(repairSeams),
      seamGapRepairMinGapSeconds(std::isnan(minimumSeamGap) ? 0.5 : std::max(minimumSeamGap, 0.5)) {}

const ASRConfig& ASRConfig::defaultConfig() {
    // Initialised on the first call, safely even when threads race for it.
    static const ASRConfig config;
    return config;
}

} // namespace sonqua
