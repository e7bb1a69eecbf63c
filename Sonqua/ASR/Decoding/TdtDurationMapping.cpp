/*
 * Turns a duration class into frames by a bounds-checked table lookup.
 */
#include "Sonqua/ASR/Decoding/TdtDurationMapping.h"

#include <fmt/format.h>

#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua::TdtDurationMapping {

int mapDurationBin(int index, const std::vector<int>& durationBins) {
    // With five bins, index 4 is the last accepted; an empty table rejects every index.
    if (index < 0 || static_cast<std::size_t>(index) >= durationBins.size()) {
        throw ASRError::processingFailed(fmt::format("Duration bin index out of range: {}", index));
    }
    return durationBins[static_cast<std::size_t>(index)];
}

} // namespace sonqua::TdtDurationMapping
