#pragma once

#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoopContext.h"

namespace sonqua {

// One chunk's greedy transducer search (RnntGreedyLoop, at most ten symbols a frame), each symbol
// through the fastest stage that can choose the token: the projected-frame stage, the arg-max stage
// (passed over while a bias has a logits stage to act on), the fused stage, then the bare pair.
struct NemotronMultilingualGreedyLoop {
    // Throws ASRError.processingFailed without a decode path or for a stage's missing output, and
    // prediction errors.
    static void run(NemotronMultilingualLoopContext& context, const platform::MultiArray& encoded,
                    const platform::MultiArray* encoderProj, NemotronMultilingualDecoderCursor& cursor);
};

} // namespace sonqua
