#pragma once

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualManagerSnapshot.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// One throw-away prediction on each stage a freshly loaded recognizer will run first (the encoder, one
// decoder-side stage or the bare pair, and the batched joint), on inputs of the real shapes holding
// zeros and the blank, so that the first chunk does not pay for the stages' first run. Reads the
// recognizer's stages and states and writes nothing back.
struct NemotronMultilingualWarmup {
    // Never throws: a failing prediction is dropped and the next one runs. Without the encoder, a cache
    // or a decoder state nothing runs; otherwise "Model warm-up complete" is logged at the end.
    static void run(const NemotronMultilingualManagerSnapshot& manager,
                    const NemotronMultilingualStreamingConfig& config, const AppLogger& logger);
};

} // namespace sonqua
