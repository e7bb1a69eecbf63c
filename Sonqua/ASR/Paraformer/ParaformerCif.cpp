/*
 * Turns frame weights and encoder vectors into token embeddings in one pass. A running sum and a
 * partly filled vector carry over from frame to frame, and a frame that brings the sum to the
 * threshold is split between the finished token and the next. A frame fires at most once, so the
 * fire frames strictly increase.
 */
#include "Sonqua/ASR/Paraformer/ParaformerCif.h"

#include <stdexcept>
#include <utility>

#include "Sonqua/ASR/Paraformer/ParaformerConfig.h"

namespace sonqua {

ParaformerCif::Result
ParaformerCif::integrateAndFireWithFireFrames(const std::vector<std::vector<float>>& rows,
                                              const std::vector<float>& alphas) {
    if (alphas.size() < rows.size()) {
        throw std::invalid_argument("integrate-and-fire needs one weight per frame");
    }
    const std::size_t width = rows.empty() ? ParaformerConfig::encoderDim : rows.front().size();
    Result result;
    float accumulated = 0;
    std::vector<float> vector(width, 0.0f);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<float>& frame = rows[i];
        if (frame.size() != width) {
            throw std::invalid_argument("integrate-and-fire needs frames of one width");
        }
        const float alpha = alphas[i];
        accumulated += alpha;
        // Written as "not below" so that a NaN sum fires too.
        if (!(accumulated < ParaformerConfig::cifThreshold)) {
            // With weights 0.6 and 0.7 the sum is 1.3: 0.4 of the second frame completes the token
            // and 0.3 of it opens the next.
            const float rest = accumulated - ParaformerConfig::cifThreshold;
            const float used = alpha - rest;
            for (std::size_t d = 0; d < width; ++d) {
                vector[d] += used * frame[d];
            }
            result.embeds.push_back(vector);
            result.fireFrames.push_back(i);
            const float carried = alpha - used;
            for (std::size_t d = 0; d < width; ++d) {
                vector[d] = carried * frame[d];
            }
            accumulated = rest;
        } else {
            for (std::size_t d = 0; d < width; ++d) {
                vector[d] += alpha * frame[d];
            }
        }
    }
    // A leftover of 0.6 becomes 1.05 and fires; 0.5 becomes 0.95 and is dropped. With no frames
    // the sum is 0.45 and the result stays empty.
    accumulated += ParaformerConfig::cifTailThreshold;
    if (!(accumulated < ParaformerConfig::cifThreshold)) {
        result.embeds.push_back(std::move(vector));
        result.fireFrames.push_back(rows.size());
    }
    return result;
}

} // namespace sonqua
