#include "Sonqua/Shared/LogitsArgmax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua::LogitsArgmax {

namespace {

int argmaxOfRow(const float* row, std::size_t count, std::size_t stride) {
    int best = 0;
    bool found = false;
    float bestValue = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const float value = row[j * stride];
        if (std::isnan(value)) {
            continue;
        }
        if (!found || value > bestValue) {
            found = true;
            bestValue = value;
            best = static_cast<int>(j);
        }
    }
    return best;
}

} // namespace

std::vector<int> argmaxPerFrame(const platform::MultiArray& logits, std::size_t frames) {
    const auto& shape = logits.shape();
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
    // The last frame ends at its last token, not at its padded stride.
    const std::size_t extent = (frames - 1) * frameStride + (vocabularySize - 1) * tokenStride + 1;

    const float* scores = nullptr;
    std::vector<float> widened;
    switch (logits.dataType().value()) {
    case platform::MultiArrayDataType::float32:
        scores = logits.data<float>();
        break;
    case platform::MultiArrayDataType::float16:
        widened.resize(extent);
        platform::convertHalfToFloat(logits.data<std::uint16_t>(), widened.data(), extent);
        scores = widened.data();
        break;
    default:
        widened.resize(extent);
        for (std::size_t i = 0; i < frames; ++i) {
            for (std::size_t j = 0; j < vocabularySize; ++j) {
                const std::size_t offset = i * frameStride + j * tokenStride;
                widened[offset] = static_cast<float>(logits.number(std::array<std::size_t, 3>{0, i, j}));
            }
        }
        scores = widened.data();
        break;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        ids.push_back(argmaxOfRow(scores + i * frameStride, vocabularySize, tokenStride));
    }
    return ids;
}

} // namespace sonqua::LogitsArgmax
