/*
 * Owns its samples in one vector and serves ranges of them through the sample source interface.
 * The constructor moves its argument in, so passing an rvalue copies no audio.
 */
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "Sonqua/Audio/AudioSampleSource.h"

namespace sonqua {

// A sample source over audio held in memory.
struct ArrayAudioSampleSource final : AudioSampleSource {
    std::vector<float> samples;

    explicit ArrayAudioSampleSource(std::vector<float> values) : samples(std::move(values)) {}

    std::int64_t sampleCount() const override { return static_cast<std::int64_t>(samples.size()); }
    void copySamples(std::span<float> into, std::int64_t offset, std::int64_t count) const override;
};

} // namespace sonqua
