/*
 * Plain array arithmetic that joins the stages of the speech engine. Token durations become a
 * token-by-frame matrix, and multiplying features by that matrix stretches them from one column
 * per token to one per frame. The other functions mix two style vectors, swap rows and columns,
 * and delay frames by one. Matrices are flat and row-major, and sizes are checked before elements
 * are touched. The functions share no state and return new buffers.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2GlueOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "Platform/Accelerate/MatrixProduct.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/TTS/StyleTTS2Error.h"

namespace sonqua::StyleTTS2GlueOps {

namespace {

constexpr std::int64_t styleValues = 256;
constexpr std::int64_t halfStyle = 128;

// rows × columns, checked against the count a caller claims for it.
std::size_t checkedProduct(std::int64_t rows, std::int64_t columns, std::size_t actual, const char* what) {
    // Dividing the limit tests the size without forming an overflowing product, and the zero test
    // guards that division. The multiplication runs only once the earlier conditions have passed.
    if (rows < 0 || columns < 0 ||
        (columns != 0 && rows > std::numeric_limits<std::int32_t>::max() / columns) ||
        static_cast<std::size_t>(rows * columns) != actual) {
        throw std::invalid_argument(std::string(what) + ": element count does not match its dimensions");
    }
    return actual;
}

} // namespace

// The first 128 values are weighted by alpha and the last 128 by beta, each weight being the share
// of the prediction. With alpha 0.3, a predicted 1 and a reference 0 give 0.3; a weight of 0 keeps
// the reference unchanged.
BlendedStyle blendStyle(std::span<const float> sPred256, std::span<const float> refS256, float alpha,
                        float beta) {
    if (sPred256.size() != styleValues || refS256.size() != styleValues) {
        throw std::invalid_argument("styles must hold 256 values");
    }
    BlendedStyle blended{std::vector<float>(halfStyle), std::vector<float>(halfStyle)};
    const float keepAlpha = 1 - alpha;
    const float keepBeta = 1 - beta;
    for (std::int64_t i = 0; i < halfStyle; ++i) {
        blended.ref128[i] = alpha * sPred256[i] + keepAlpha * refS256[i];
        blended.s128[i] = beta * sPred256[halfStyle + i] + keepBeta * refS256[halfStyle + i];
    }
    return blended;
}

// Each token's duration is the sum of the sigmoids of its class logits, rounded to whole frames.
// Three logits of 0 give 1.5, hence 2 frames.
std::vector<std::int64_t> roundDurations(const platform::MultiArray& logits) {
    const std::vector<std::size_t>& shape = logits.shape();
    if (shape.size() != 3) {
        throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, T, C]",
                                                 platform::MultiArrayLayout::text(shape));
    }
    // Only batch entry 0 is read, so an empty batch has to yield no positions.
    const std::size_t positions = shape[0] == 0 ? 0 : shape[1];
    const std::size_t classes = shape[2];
    std::vector<std::int64_t> durations;
    durations.reserve(positions);
    for (std::size_t i = 0; i < positions; ++i) {
        float sum = 0;
        for (std::size_t j = 0; j < classes; ++j) {
            const std::array<std::size_t, 3> index{0, i, j};
            const auto x = static_cast<float>(logits.number(index));
            sum += 1.0f / (std::exp(-x) + 1.0f);
        }
        // Must come before the rounding, because llround has no defined result for NaN or
        // infinity.
        if (!std::isfinite(sum)) {
            throw StyleTTS2Error::inferenceFailed("duration_predictor",
                                                  "non-finite duration at token " + std::to_string(i));
        }
        // The floor of 1 gives every token a frame, even when its sum rounds to 0.
        durations.push_back(std::max<std::int64_t>(1, std::llround(sum)));
    }
    return durations;
}

// Each row marks with ones the consecutive frames its token occupies. Durations 2, 0, 1 give three
// frames and the rows 110, 000, 001, so a zero duration leaves an empty row and each frame belongs
// to exactly one token.
Alignment buildAlignmentMatrix(std::span<const std::int64_t> durations) {
    std::int64_t totalFrames = 0;
    for (std::int64_t duration : durations) {
        // Comparing with the remaining room keeps the running sum from overflowing.
        if (duration < 0 || duration > std::numeric_limits<std::int32_t>::max() - totalFrames) {
            throw std::invalid_argument("durations must be non-negative and sum within 32 bits");
        }
        totalFrames += duration;
    }
    const auto rows = static_cast<std::int64_t>(durations.size());
    if (totalFrames != 0 && rows > std::numeric_limits<std::int32_t>::max() / totalFrames) {
        throw std::invalid_argument("alignment matrix too large");
    }
    Alignment alignment{std::vector<float>(static_cast<std::size_t>(rows * totalFrames), 0.0f), totalFrames};
    std::int64_t start = 0;
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t frame = start; frame < start + durations[row]; ++frame) {
            alignment.matrix[static_cast<std::size_t>(row * totalFrames + frame)] = 1.0f;
        }
        start += durations[row];
    }
    return alignment;
}

// Since each alignment column holds a single one, the product repeats token columns. One channel
// with features 5, 7 and durations 2, 1 becomes 5, 5, 7.
std::vector<float> matmulAligned(std::span<const float> features, std::int64_t channels, std::int64_t realN,
                                 std::span<const float> alignment, std::int64_t totalFrames) {
    checkedProduct(channels, realN, features.size(), "features");
    checkedProduct(realN, totalFrames, alignment.size(), "alignment");
    // The two checks above bound each input but not the result, whose size pairs channels with
    // frames.
    if (totalFrames != 0 && channels > std::numeric_limits<std::int32_t>::max() / totalFrames) {
        throw std::invalid_argument("aligned features too large");
    }
    std::vector<float> result(static_cast<std::size_t>(channels * totalFrames));
    if (result.empty()) {
        return result;
    }
    platform::multiplyMatrices(features.data(), static_cast<std::size_t>(channels),
                               static_cast<std::size_t>(realN), alignment.data(),
                               static_cast<std::size_t>(totalFrames), result.data());
    return result;
}

// Two rows 1 2 3 and 4 5 6 come back as 1 4 2 5 3 6.
std::vector<float> transposeLast2D(std::span<const float> x, std::int64_t rows, std::int64_t cols) {
    checkedProduct(rows, cols, x.size(), "transpose input");
    std::vector<float> transposed(x.size());
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < cols; ++c) {
            transposed[static_cast<std::size_t>(c * rows + r)] = x[static_cast<std::size_t>(r * cols + c)];
        }
    }
    return transposed;
}

// Moves every channel one frame later, repeating its first value and dropping its last, so the
// length stays the same: 1, 2, 3 becomes 1, 1, 2.
std::vector<float> hifiganShift(std::span<const float> x, std::int64_t channels, std::int64_t frames) {
    checkedProduct(channels, frames, x.size(), "shift input");
    std::vector<float> shifted(x.size());
    for (std::int64_t c = 0; c < channels; ++c) {
        const std::size_t row = static_cast<std::size_t>(c * frames);
        for (std::int64_t t = 0; t < frames; ++t) {
            shifted[row + t] = x[row + (t == 0 ? 0 : t - 1)];
        }
    }
    return shifted;
}

} // namespace sonqua::StyleTTS2GlueOps
