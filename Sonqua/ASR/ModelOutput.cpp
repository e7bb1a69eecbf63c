#include "Sonqua/ASR/ModelOutput.h"

#include <algorithm>
#include <array>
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
    const std::size_t frameStride = source.strides()[1];
    const std::size_t valueStride = source.strides()[2];
    if (source.dataType() == platform::MultiArrayDataType::float32 && valueStride == 1 &&
        frameStride == width) {
        std::copy_n(source.data<float>(), frames * width, destination);
        return;
    }
    if (source.dataType() == platform::MultiArrayDataType::float16) {
        const std::uint16_t* halves = source.data<std::uint16_t>();
        for (std::size_t t = 0; t < frames; ++t) {
            platform::convertHalfToFloat(halves + t * frameStride, static_cast<std::ptrdiff_t>(valueStride),
                                         destination + t * width, 1, width);
        }
        return;
    }
    for (std::size_t t = 0; t < frames; ++t) {
        for (std::size_t c = 0; c < width; ++c) {
            destination[t * width + c] =
                static_cast<float>(source.number(std::array<std::size_t, 3>{0, t, c}));
        }
    }
}

} // namespace sonqua::ModelOutput
