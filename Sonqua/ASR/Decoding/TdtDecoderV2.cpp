/*
 * Fits a configuration to this blank id; one that already matches returns early, with its other
 * settings untouched.
 */
#include "Sonqua/ASR/Decoding/TdtDecoderV2.h"

#include <algorithm>

namespace sonqua {

TdtDecoderV2::TdtDecoderV2(ASRConfig configuration) : config(std::move(configuration)) {
    if (config.tdtConfig.blankId == blankId) {
        return;
    }
    config.tdtConfig.blankId = blankId;
    // 0 or a negative value becomes 1; larger values stay.
    config.parallelChunkConcurrency = std::max<std::int64_t>(config.parallelChunkConcurrency, 1);
    config.seamGapRepair = true;
    config.seamGapRepairMinGapSeconds = 1.5;
}

} // namespace sonqua
