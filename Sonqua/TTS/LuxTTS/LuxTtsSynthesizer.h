#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsSynthesisResult.h"

namespace sonqua {

class LuxTtsModelStore;

// Prompt-conditioned flow-matching synthesis: the prompt's and the text's token ids and the prompt
// recording (24 kHz mono) to 48 kHz samples of the text in the prompt's voice. The text encoder runs once,
// the flow decoder four times from seeded noise over fixed 1024-frame inputs, and one of two fixed-length
// vocoders turns the generated frames (the re-created prompt cut off) into audio. Keeps no state; asks
// the store for each model when it needs it, so a store unloaded meanwhile fails that read with
// notInitialized.
class LuxTtsSynthesizer {
public:
    explicit LuxTtsSynthesizer(std::shared_ptr<LuxTtsModelStore> store);

    // Every input check runs before any stage. Throws LuxTtsError: tokenizerFailed for no prompt or text
    // ids, an id outside 32 bits or fewer than 2 generated frames; invalidPromptAudio for no samples, a
    // speed not above 0, a silent prompt or one shorter than a mel frame; inputTooLong past 255 tokens,
    // 1024 frames or 555 generated frames; notInitialized for a model the store lacks; inferenceFailed
    // for a failing stage or an output it cannot read; and what the store throws for a vocoder.
    LuxTtsSynthesisResult synthesize(std::span<const std::int64_t> promptTokenIds,
                                     std::span<const std::int64_t> textTokenIds,
                                     std::span<const float> promptAudio24k, float speed,
                                     std::uint64_t seed) const;

private:
    AppLogger logger_;
    std::shared_ptr<LuxTtsModelStore> store_;
};

} // namespace sonqua
