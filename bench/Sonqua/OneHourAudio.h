#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace sonqua::bench {

inline constexpr std::size_t oneHourSamples = std::size_t{3600} * 16000;
// The frames of one hour with centred 512-point frames every 160 samples.
inline constexpr std::size_t oneHourMelFrames = (oneHourSamples + 512 - 400) / 160 + 1;

// One hour at 16 kHz: a 220 Hz tone in light noise, made once per process (220 MiB).
inline const std::vector<float>& oneHourOfAudio() {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(oneHourSamples);
        std::mt19937 random(23);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * double(i) / 16000)) +
                         noise(random);
        }
        return samples;
    }();
    return audio;
}

inline double mebibytesOf(std::optional<std::uint64_t> bytes) {
    return bytes ? static_cast<double>(*bytes) / (1 << 20) : -1.0;
}

} // namespace sonqua::bench
