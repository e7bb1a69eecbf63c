#pragma once

#include <cstddef>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoopContext.h"

namespace sonqua {

// Speculative blank decoding: K frames at a time scored by the batched joint against one prediction
// network output; an all-blank window is skipped whole, and the first frame that picks a token is
// finished with ordinary symbol steps (the drain), after which the next window starts.
struct NemotronMultilingualSpeculativeLoop {
    // Needs the bare decoder and the batched joint. Throws ASRError.processingFailed for a missing or
    // unreadable output (batched logits with fewer than K rows included), and prediction errors.
    static void run(NemotronMultilingualLoopContext& context, const platform::MultiArray& encoded,
                    const platform::MultiArray& encoderProj, NemotronMultilingualDecoderCursor& cursor);

private:
    static void drainHitFrame(NemotronMultilingualLoopContext& context, const platform::MultiArray& encoded,
                              const platform::MultiArray& encoderProj, std::size_t frame,
                              NemotronMultilingualDecoderCursor& cursor);
};

} // namespace sonqua
