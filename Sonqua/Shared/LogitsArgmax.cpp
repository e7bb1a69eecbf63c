/*
 * Finds the index of the highest score, either for each frame of a rank-3 array or over a whole
 * array. Both entry points end in one row scan that needs contiguous floats: dense float32 rows
 * are scanned in place, others are first gathered and converted into a buffer. The whole-array
 * search views a dense array as a single frame to share that path.
 */
#include "Sonqua/Shared/LogitsArgmax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace sonqua::LogitsArgmax {

namespace {

// A NaN compares false with everything, so after the first comparable value it can never win.
int argmaxOfRow(const float* row, std::size_t count) {
    std::size_t first = 0;
    // Starting on a NaN would let it win, because no later score compares greater than it. For
    // [NaN, 2, 5, 5] the scan starts at index 1 and returns 2, the first of the equal maxima.
    while (first < count && std::isnan(row[first])) {
        ++first;
    }
    if (first == count) {
        return 0;
    }
    std::size_t best = first;
    float bestValue = row[first];
    for (std::size_t j = first + 1; j < count; ++j) {
        if (row[j] > bestValue) {
            bestValue = row[j];
            best = j;
        }
    }
    return static_cast<int>(best);
}

} // namespace

std::vector<int> argmaxPerFrame(const platform::MultiArray& logits, std::size_t frames) {
    const auto& shape = logits.shape();
    // Zero frames are accepted and give an empty result, but a frame without tokens would have no
    // index to return.
    if (shape.size() != 3 || shape[2] == 0) {
        throw std::invalid_argument("logits must be [1, frames, tokens]");
    }
    frames = std::min(frames, shape[1]);
    std::vector<int> ids;
    ids.reserve(frames);
    if (frames == 0) {
        return ids;
    }
    const std::size_t vocabularySize = shape[2];
    const std::size_t frameStride = logits.strides()[1];
    const std::size_t tokenStride = logits.strides()[2];

    // Each frame's scores gathered into one dense row (widened from Float16 in one pass per frame), so
    // that the scan runs over contiguous floats that stay in cache.
    std::vector<float> row(vocabularySize);
    const bool denseFloats = logits.dataType() == platform::MultiArrayDataType::float32 && tokenStride == 1;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t frameOffset = i * frameStride;
        if (denseFloats) {
            ids.push_back(argmaxOfRow(logits.data<float>() + frameOffset, vocabularySize));
            continue;
        }
        if (logits.dataType() == platform::MultiArrayDataType::float16) {
            platform::convertHalfToFloat(logits.data<std::uint16_t>() + frameOffset,
                                         static_cast<std::ptrdiff_t>(tokenStride), row.data(), 1,
                                         vocabularySize);
        } else {
            for (std::size_t j = 0; j < vocabularySize; ++j) {
                row[j] = static_cast<float>(logits.number(std::array<std::size_t, 3>{0, i, j}));
            }
        }
        ids.push_back(argmaxOfRow(row.data(), vocabularySize));
    }
    return ids;
}

int argmaxOfAll(const platform::MultiArray& logits) {
    const std::size_t count = logits.count();
    if (count == 0) {
        throw std::invalid_argument("logits must hold at least one score");
    }
    // Dense storage makes memory order equal row-major order, so a [2, 3] array can be viewed as
    // [1, 1, 6] with strides [6, 6, 1], and the index found there is the answer. Any other layout
    // is read score by score below.
    if (logits.strides() == platform::MultiArrayLayout::denseStrides(logits.shape())) {
        return argmaxPerFrame(*platform::MultiArray::view(logits, 0, {1, 1, count}, {count, count, 1}), 1)
            .at(0);
    }
    std::vector<float> row(count);
    for (std::size_t i = 0; i < count; ++i) {
        row[i] = static_cast<float>(logits.number(i));
    }
    return argmaxOfRow(row.data(), count);
}

} // namespace sonqua::LogitsArgmax
