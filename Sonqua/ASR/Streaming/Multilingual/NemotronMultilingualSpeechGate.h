#pragma once

#include <cstdint>
#include <span>

namespace sonqua {

// The quiet-chunk gate of a stream: while SONQUA_VAD_RMS_THRESHOLD is above 0, a quiet chunk is
// skipped, not encoded, once as many quiet chunks in a row as SONQUA_VAD_HANGOVER_CHUNKS says have
// come; a loud chunk starts the count again. Both settings are read once per process.
struct NemotronMultilingualSpeechGate {
    static float rmsThreshold();
    static std::int64_t hangoverChunks();
    static bool enabled() { return rmsThreshold() > 0; }
    // No samples, or an RMS below the threshold (a loudness that is not a number is no quiet).
    static bool isQuiet(std::span<const float> samples);

    // Counts the chunk; true when it is to be skipped.
    bool skips(std::span<const float> chunk);

    std::int64_t consecutiveQuietChunks = 0;
    std::int64_t skippedChunks = 0;
};

} // namespace sonqua
