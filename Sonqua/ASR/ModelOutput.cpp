/*
 * Fetches, checks and reads model outputs so that callers can work on packed floats whatever the
 * array's element type and layout. The order matters: an array is obtained by name, its shape is
 * checked, and only then are values copied, because the copy functions do no bounds checks of
 * their own. Copying frames takes one block copy when the source is already packed float32, and
 * otherwise goes through the strided copy frame by frame.
 */
#include "Sonqua/ASR/ModelOutput.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua::ModelOutput {

std::shared_ptr<platform::MultiArray> require(const platform::FeatureProvider& outputs,
                                              const std::string& name, const std::string& missingMessage) {
    auto array = outputs.multiArray(name);
    if (array == nullptr) {
        throw ASRError::processingFailed(missingMessage);
    }
    return array;
}

void requireShape(const platform::MultiArray& array, std::string_view family, std::string_view name,
                  const std::vector<std::size_t>& minimumShape) {
    const auto& shape = array.shape();
    // The rank is compared first, since the loop indexes both shapes by the same axis. A minimum
    // of [1, 1, 640] accepts [1, 188, 640] but rejects [188, 640].
    bool fits = shape.size() == minimumShape.size();
    for (std::size_t axis = 0; fits && axis < shape.size(); ++axis) {
        fits = shape[axis] >= minimumShape[axis];
    }
    if (!fits) {
        throw ASRError::processingFailed(fmt::format("{} output `{}` has shape [{}], expected at least [{}]",
                                                     family, name, fmt::join(shape, ", "),
                                                     fmt::join(minimumShape, ", ")));
    }
}

void copyFrames(const platform::MultiArray& source, std::size_t frames, std::size_t width,
                float* destination) {
    // Strides count elements, not bytes. Axis 0 is never advanced, so only the first batch entry
    // is read.
    const std::size_t frameStride = source.strides()[1];
    const std::size_t valueStride = source.strides()[2];
    // A block copy is right only when frames touch: with a frame stride of 8 and a width of 6 it
    // would carry 2 extra values per frame into the destination.
    if (source.dataType() == platform::MultiArrayDataType::float32 && valueStride == 1 &&
        frameStride == width) {
        std::copy_n(source.data<float>(), frames * width, destination);
        return;
    }
    for (std::size_t t = 0; t < frames; ++t) {
        // The destination is packed whatever the source stride: with stride 8 and width 6, frame 2
        // is read from element 16 and written at 12.
        copyStrided(source, t * frameStride, valueStride, width, destination + t * width);
    }
}

void copyStrided(const platform::MultiArray& source, std::size_t elementOffset, std::size_t stride,
                 std::size_t count, float* destination) {
    const auto step = static_cast<std::ptrdiff_t>(stride);
    // Half floats have no plain C++ type here, so they are read as raw 16-bit words and converted,
    // with a destination step of 1.
    if (source.dataType() == platform::MultiArrayDataType::float16) {
        platform::convertHalfToFloat(source.data<std::uint16_t>() + elementOffset, step, destination, 1,
                                     count);
        return;
    }
    if (source.dataType() == platform::MultiArrayDataType::float32) {
        const float* values = source.data<float>() + elementOffset;
        for (std::size_t i = 0; i < count; ++i) {
            destination[i] = values[i * stride];
        }
        return;
    }
    if (source.dataType() == platform::MultiArrayDataType::float64) {
        const double* values = source.data<double>() + elementOffset;
        for (std::size_t i = 0; i < count; ++i) {
            destination[i] = static_cast<float>(values[i * stride]);
        }
        return;
    }
    // Every remaining element type is read as int32, so a new type needs its own branch above this
    // one.
    const std::int32_t* values = source.data<std::int32_t>() + elementOffset;
    for (std::size_t i = 0; i < count; ++i) {
        destination[i] = static_cast<float>(values[i * stride]);
    }
}

} // namespace sonqua::ModelOutput
