#pragma once

#include <cstdint>

namespace tamsel {

// Mixes `frames` frames down to mono: each output sample is the sum of the frame's channel samples, in
// channel order and accumulated in float from 0, divided by the channel count. Realtime-safe.
void downmixInterleaved(const float* samples, std::int64_t frames, std::int64_t channels, float* mono);
// The same for planar audio: `channels[c][i]` is sample i of channel c, starting at frame `offset`.
void downmixPlanar(const float* const* channels, std::int64_t channelCount, std::int64_t offset,
                   std::int64_t frames, float* mono);

} // namespace tamsel
