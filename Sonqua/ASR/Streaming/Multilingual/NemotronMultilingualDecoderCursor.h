#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Where the prediction network stands while one chunk is decoded: the last token, the LSTM states
// and the chunk's new tokens. The recognizer adopts it once the chunk has decoded without failure.
struct NemotronMultilingualDecoderCursor {
    std::int32_t token = 0;
    std::shared_ptr<platform::MultiArray> h;
    std::shared_ptr<platform::MultiArray> c;
    std::vector<std::int64_t> chunkTokens;
};

} // namespace sonqua
