#pragma once

#include "Sonqua/ASR/Decoding/ASRConfig.h"

namespace sonqua {

// Adapts a configuration to the model versions whose blank id is 1024. They are decoded by a
// TdtDecoderV3 built on this configuration, without language hint and vocabulary.
struct TdtDecoderV2 {
    static constexpr int blankId = 1024;

    ASRConfig config;

    // A configuration with blank id 1024 is kept as it is. Any other becomes a copy with blank
    // id 1024, at least one parallel window, seam gap repair on and its minimum gap 1.5 s.
    explicit TdtDecoderV2(ASRConfig configuration);
};

} // namespace sonqua
