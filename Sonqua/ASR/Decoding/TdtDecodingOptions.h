#pragma once

#include <cstdint>
#include <optional>

#include "Sonqua/Shared/Language.h"

namespace sonqua {

// Where one decoding call sits in its recording and what it should emit; handed unchanged
// from the encoder pass to the greedy decoder.
struct TdtDecodingOptions {
    // Frames of left context to skip at the start.
    std::int64_t contextFrameAdjustment = 0;
    // This window ends the recording: run the flush and close the state.
    bool isLastChunk = false;
    // Global frame of the window's frame 0, added to every timestamp.
    std::int64_t globalFrameOffset = 0;
    // Enables the joint's top-K outputs and the script filter.
    std::optional<Language> language;
    // Tokens whose global frame lies below this are suppressed, not emitted.
    std::optional<std::int64_t> emitTokensAfterGlobalFrame;
    // Replaces the computed start frame.
    std::optional<std::int64_t> initialTimeIndexOverride;
};

} // namespace sonqua
