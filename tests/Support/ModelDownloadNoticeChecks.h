#pragma once

#include <vector>

#include "Core/Speech/ModelDownloadNotice.h"

namespace tamsel::testing {

// What a model fetched on first need says, first to last, over its whole first download: nothing, then
// fractions that never fall and end at 1 (the download is all it fetches), then nothing once loaded.
void expectAFirstDownloadFromNothingToWhole(const std::vector<ModelDownloadNotice>& said);

} // namespace tamsel::testing
