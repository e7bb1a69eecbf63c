/*
 * Averages channels into one without allocating or locking, frame by frame for interleaved input
 * and channel by channel for planar input.
 */
#include "Audio/Capture/Downmix.h"

namespace tamsel {

// The channel count must be at least 1, as it is the divisor. A stereo frame of 0.5 and 0.25 gives
// 0.375.
void downmixInterleaved(const float* samples, std::int64_t frames, std::int64_t channels, float* mono) {
    const float divisor = static_cast<float>(channels);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        const float* first = samples + frame * channels;
        float sum = 0.0f;
        for (std::int64_t channel = 0; channel < channels; ++channel) {
            sum += first[channel];
        }
        mono[frame] = sum / divisor;
    }
}

// The output doubles as the accumulator and is zeroed first, so it must not overlap a source
// channel.
void downmixPlanar(const float* const* channels, std::int64_t channelCount, std::int64_t offset,
                   std::int64_t frames, float* mono) {
    const float divisor = static_cast<float>(channelCount);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        mono[frame] = 0.0f;
    }
    for (std::int64_t channel = 0; channel < channelCount; ++channel) {
        const float* source = channels[channel] + offset;
        for (std::int64_t frame = 0; frame < frames; ++frame) {
            mono[frame] += source[frame];
        }
    }
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        mono[frame] /= divisor;
    }
}

} // namespace tamsel
