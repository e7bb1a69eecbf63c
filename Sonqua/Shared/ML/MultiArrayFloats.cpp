#include "Sonqua/Shared/ML/MultiArrayFloats.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/Accelerate/Float16.h"
#include "Platform/Accelerate/VectorCopy.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace sonqua::MultiArrayFloats {

namespace {

template <class T>
std::shared_ptr<platform::MultiArray> makeFilled(std::vector<std::size_t> shape, std::span<const T> values,
                                                 platform::MultiArrayDataType dataType) {
    if (platform::MultiArrayLayout::elementCount(shape) != values.size()) {
        throw std::invalid_argument("multi-array of shape " + platform::MultiArrayLayout::text(shape) +
                                    " cannot hold " + std::to_string(values.size()) + " values");
    }
    std::shared_ptr<platform::MultiArray> array = platform::MultiArray::make(std::move(shape), dataType);
    std::copy(values.begin(), values.end(), array->data<T>());
    return array;
}

bool isDense(const platform::MultiArray& array) {
    return array.strides() == platform::MultiArrayLayout::denseStrides(array.shape());
}

} // namespace

std::shared_ptr<platform::MultiArray> makeFloat32(std::vector<std::size_t> shape,
                                                  std::span<const float> values) {
    return makeFilled(std::move(shape), values, platform::MultiArrayDataType::float32);
}

std::shared_ptr<platform::MultiArray> makeInt32(std::vector<std::size_t> shape,
                                                std::span<const std::int32_t> values) {
    return makeFilled(std::move(shape), values, platform::MultiArrayDataType::int32);
}

std::vector<float> readFloats(const platform::MultiArray& array) {
    const std::size_t count = array.count();
    std::vector<float> values(count);
    if (count == 0) {
        return values;
    }
    if (!isDense(array)) {
        // Strided views: each element through its own offset, which the array keeps inside its storage.
        for (std::size_t index = 0; index < count; ++index) {
            values[index] = static_cast<float>(array.number(index));
        }
        return values;
    }
    switch (array.dataType().value()) {
    case platform::MultiArrayDataType::float16:
        platform::convertHalfToFloat(array.data<std::uint16_t>(), values.data(), count);
        break;
    case platform::MultiArrayDataType::float32:
        platform::copyFloats(array.data<float>(), values.data(), count);
        break;
    case platform::MultiArrayDataType::float64: {
        const double* source = array.data<double>();
        std::transform(source, source + count, values.begin(),
                       [](double v) { return static_cast<float>(v); });
        break;
    }
    case platform::MultiArrayDataType::int32: {
        const std::int32_t* source = array.data<std::int32_t>();
        std::transform(source, source + count, values.begin(),
                       [](std::int32_t v) { return static_cast<float>(v); });
        break;
    }
    }
    return values;
}

} // namespace sonqua::MultiArrayFloats
