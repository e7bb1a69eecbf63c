/*
 * Builds dense multi-arrays from flat spans and reads multi-arrays back as flat floats. Both
 * makers go through makeFilled, which allocates the storage and passes it to the array together
 * with its release function. readFloats picks its route by density first and element type second.
 */
#include "Sonqua/Shared/ML/MultiArrayFloats.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace sonqua::MultiArrayFloats {

namespace {

// T and dataType must describe the same element, since the storage is written as T and later read
// by dataType; the two public makers fix the pairs.
template <class T>
std::shared_ptr<platform::MultiArray> makeFilled(std::vector<std::size_t> shape, std::span<const T> values,
                                                 platform::MultiArrayDataType dataType) {
    // Shape {2, 3} needs exactly 6 values; 5 or 7 throw before any storage is allocated.
    if (platform::MultiArrayLayout::elementCount(shape) != values.size()) {
        throw std::invalid_argument("multi-array of shape " + platform::MultiArrayLayout::text(shape) +
                                    " cannot hold " + std::to_string(values.size()) + " values");
    }
    // Storage of our own, written once: the runtime's arrays are zero-filled first, a second pass
    // over every stage input.
    const std::size_t bytes = values.size() * sizeof(T);
    // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded
    // up: with an alignment of 64, say, 24 bytes become 64 and 65 become 128. The minimum of one
    // unit covers an empty array, where a zero-size request could return null and pass for a
    // failed allocation.
    const std::size_t rounded = std::max<std::size_t>(1, (bytes + platform::MultiArray::alignment - 1) /
                                                             platform::MultiArray::alignment) *
                                platform::MultiArray::alignment;
    void* storage = std::aligned_alloc(platform::MultiArray::alignment, rounded);
    if (!storage) {
        throw std::bad_alloc();
    }
    std::copy(values.begin(), values.end(), static_cast<T*>(storage));
    // Computed before the wrap call, because shape is moved from there and the order in which
    // arguments are evaluated is not fixed.
    std::vector<std::size_t> strides = platform::MultiArrayLayout::denseStrides(shape);
    // The deleter must stay std::free, the counterpart of aligned_alloc.
    return platform::MultiArray::wrap(storage, rounded, std::move(shape), dataType, std::move(strides),
                                      [](void* bytesToFree) { std::free(bytesToFree); });
}

// Compares strides alone; with dense strides, index order equals storage order, which the one-pass
// routes in readFloats depend on.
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
    if (count == 0) {
        return {};
    }
    const bool dense = isDense(array);
    if (dense && array.dataType() == platform::MultiArrayDataType::float32) {
        // One pass, no zero-fill first.
        const float* source = array.data<float>();
        return std::vector<float>(source, source + count);
    }
    std::vector<float> values(count);
    // Must come before the switch, whose branches read count elements in a row from the start of
    // the storage.
    if (!dense) {
        // Strided views: each element through its own offset, which the array keeps inside its storage.
        for (std::size_t index = 0; index < count; ++index) {
            values[index] = static_cast<float>(array.number(index));
        }
        return values;
    }
    switch (array.dataType().value()) {
    case platform::MultiArrayDataType::float16:
        // The half floats are read as raw 16-bit patterns, the form the converter takes.
        platform::convertHalfToFloat(array.data<std::uint16_t>(), values.data(), count);
        break;
    // Dense float32 has already returned above; the case only completes the switch.
    case platform::MultiArrayDataType::float32:
        break;
    case platform::MultiArrayDataType::float64: {
        const double* source = array.data<double>();
        std::transform(source, source + count, values.begin(),
                       [](double v) { return static_cast<float>(v); });
        break;
    }
    case platform::MultiArrayDataType::int32: {
        const std::int32_t* source = array.data<std::int32_t>();
        // Integers beyond 2^24 may round, as a float has 24 significant bits: 16777217 becomes
        // 16777216.
        std::transform(source, source + count, values.begin(),
                       [](std::int32_t v) { return static_cast<float>(v); });
        break;
    }
    }
    return values;
}

} // namespace sonqua::MultiArrayFloats
