/*
 * Copies a strided CTC output array into one row of floats per frame. The layout picks the axes
 * that hold frames and classes, and the element type picks how a value is loaded and converted. A
 * single generic loop walks both axes for all four element types, so the offset arithmetic stands
 * in one place.
 */
#include "Sonqua/Vocabulary/Internal/CtcFrameReader.h"

#include <cstdint>

#include "Platform/Accelerate/Float16.h"

namespace sonqua {

std::vector<std::vector<float>> readCtcFrames(const platform::MultiArray& array, CtcFrameLayout layout) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    const bool frameMajor = layout == CtcFrameLayout::frameMajor;
    const std::size_t frames = frameMajor ? shape[1] : shape[3];
    const std::size_t classes = frameMajor ? shape[2] : shape[1];
    const std::size_t frameStride = frameMajor ? strides[1] : strides[3];
    const std::size_t classStride = frameMajor ? strides[2] : strides[1];
    // Without classes this gives no rows at all, not one empty row per frame.
    if (frames == 0 || classes == 0) {
        return {};
    }
    std::vector<std::vector<float>> rows(frames, std::vector<float>(classes));
    const auto readAll = [&](auto element) {
        for (std::size_t t = 0; t < frames; ++t) {
            float* row = rows[t].data();
            for (std::size_t c = 0; c < classes; ++c) {
                // The axes left out are read at index 0, so their strides add nothing. A
                // class-major array of shape [1, 3, 1, 5] with strides [15, 5, 5, 1] has frame 2
                // of class 1 at 2 * 1 + 1 * 5 = 7.
                row[c] = element(t * frameStride + c * classStride);
            }
        }
    };
    switch (array.dataType().value()) {
    case platform::MultiArrayDataType::float32: {
        const float* data = array.data<float>();
        readAll([data](std::size_t offset) { return data[offset]; });
        break;
    }
    case platform::MultiArrayDataType::float16: {
        const std::uint16_t* data = array.data<std::uint16_t>();
        readAll([data](std::size_t offset) { return platform::halfToFloat(data[offset]); });
        break;
    }
    case platform::MultiArrayDataType::float64: {
        const double* data = array.data<double>();
        readAll([data](std::size_t offset) { return static_cast<float>(data[offset]); });
        break;
    }
    case platform::MultiArrayDataType::int32: {
        const std::int32_t* data = array.data<std::int32_t>();
        readAll([data](std::size_t offset) { return static_cast<float>(data[offset]); });
        break;
    }
    }
    return rows;
}

} // namespace sonqua
