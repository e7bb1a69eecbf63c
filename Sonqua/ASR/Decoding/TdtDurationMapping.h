#pragma once

#include <vector>

namespace sonqua::TdtDurationMapping {

// The frame count of duration class `index`; throws ASRError.processingFailed when the index
// is outside the table.
int mapDurationBin(int index, const std::vector<int>& durationBins);

} // namespace sonqua::TdtDurationMapping
