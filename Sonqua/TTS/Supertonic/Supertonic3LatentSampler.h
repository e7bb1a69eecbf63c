#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sonqua::Supertonic3LatentSampler {

struct Dims {
    std::int64_t bsz = 0;
    std::int64_t channels = 0;
    std::int64_t length = 0;
    friend bool operator==(const Dims&, const Dims&) = default;
};

struct NoisyLatent {
    // bsz × channels × length, element (b, c, t) at (b · channels + c) · length + t.
    std::vector<float> noisyLatent;
    // bsz × length, 1.0 over each text's own frames.
    std::vector<float> latentMask;
    Dims dims;
};

// A uniform in [0, 1) from the system's per-thread generator: 24 of its bits × 2^-24.
float systemUniform();

// Gaussian noise (Box–Muller, cosine branch, two draws per element, t innermost) for as many latent
// frames as the longest duration needs, zeroed past each text's own frames, and the frames' mask.
// Durations must be finite, non-negative and their sample counts fit an int64; otherwise throws
// std::invalid_argument.
NoisyLatent sampleNoisyLatent(const std::vector<float>& durations, std::int64_t sampleRate,
                              std::int64_t baseChunkSize, std::int64_t chunkCompress, std::int64_t latentDim,
                              const std::function<float()>& rng = systemUniform);

// lengths.size() rows of maxLen floats, flat, 1.0 below min(length, maxLen).
std::vector<float> mask(const std::vector<std::int64_t>& lengths, std::int64_t maxLen);

} // namespace sonqua::Supertonic3LatentSampler
