/*
 * Builds dense arrays from values or from other arrays, and reads arrays back as floats whatever
 * their strides. The building functions check the element count first, then allocate through
 * makeArray, then fill. isDense decides the route when an array is the source: memory that lies in
 * index order is copied or converted in bulk, and the rest goes element by element. Each array
 * frees its own memory through the function given to wrap.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneArrays.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace sonqua::KokoroAneArrays {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr std::size_t spareBytes = 16384;

// Must run before the copies below: they write as many elements as the source holds into memory
// sized from the shape, so a mismatch would run past the elements or leave some at zero.
void requireCount(const Shape& shape, std::size_t count) {
    const std::size_t expected = platform::MultiArrayLayout::elementCount(shape);
    if (count != expected) {
        throw std::invalid_argument("Kokoro array of " + platform::MultiArrayLayout::text(shape) + " needs " +
                                    std::to_string(expected) + " values, got " + std::to_string(count));
    }
}

// Converts or copies a dense source into the dense target of the same element count.
void copyInto(const MultiArray& source, MultiArray& target) {
    const std::size_t count = source.count();
    // Only the source is tested, because the target comes from makeArray and is dense already.
    if (isDense(source)) {
        if (source.dataType() == target.dataType()) {
            if (count > 0) {
                std::memcpy(target.dataPointer(), source.dataPointer(),
                            count * source.dataType().elementSize());
            }
            return;
        }
        // Half floats have no type of their own here and are handled as raw 16-bit words.
        if (source.dataType() == MultiArrayDataType::float32 &&
            target.dataType() == MultiArrayDataType::float16) {
            platform::convertFloatToHalf(source.data<float>(), target.data<std::uint16_t>(), count);
            return;
        }
        if (source.dataType() == MultiArrayDataType::float16 &&
            target.dataType() == MultiArrayDataType::float32) {
            platform::convertHalfToFloat(source.data<std::uint16_t>(), target.data<float>(), count);
            return;
        }
    }
    // A strided source or another pair of types: element by element, through float values.
    for (std::size_t index = 0; index < count; ++index) {
        target.setNumber(index, static_cast<float>(source.number(index)));
    }
}

// The source's own shape need not equal the new one, only its element count: a 2 by 3 source may
// become 1 by 6, with the elements in the same index order.
std::shared_ptr<MultiArray> copyOf(const Shape& shape, const MultiArray& source,
                                   MultiArrayDataType dataType) {
    requireCount(shape, source.count());
    std::shared_ptr<MultiArray> target = makeArray(shape, dataType);
    copyInto(source, *target);
    return target;
}

} // namespace

std::shared_ptr<MultiArray> makeArray(const Shape& shape, MultiArrayDataType dataType) {
    const std::size_t count = platform::MultiArrayLayout::elementCount(shape);
    // The spare bytes also keep the size above zero for a shape without elements. A 2 by 3 float32
    // array needs 24 + 16384 = 16408 bytes, rounded up to 16448, the next multiple of 64.
    const std::size_t bytes = count * dataType.elementSize() + spareBytes;
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t allocated =
        (bytes + MultiArray::alignment - 1) / MultiArray::alignment * MultiArray::alignment;
    void* data = std::aligned_alloc(MultiArray::alignment, allocated);
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    // Clears the whole allocation, so the spare and rounding bytes are zero as well as the
    // elements.
    std::memset(data, 0, allocated);
    // The array is told the full allocated size, not just what the shape needs. Memory from
    // aligned_alloc is released with std::free, so the two must be changed together.
    return MultiArray::wrap(data, allocated, shape, dataType, platform::MultiArrayLayout::denseStrides(shape),
                            [](void* bytesToFree) { std::free(bytesToFree); });
}

std::shared_ptr<MultiArray> int32Array(const Shape& shape, std::span<const std::int32_t> values) {
    requireCount(shape, values.size());
    std::shared_ptr<MultiArray> array = makeArray(shape, MultiArrayDataType::int32);
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!values.empty()) {
        std::memcpy(array->dataPointer(), values.data(), values.size_bytes());
    }
    return array;
}

std::shared_ptr<MultiArray> float16Array(const Shape& shape, std::span<const float> values) {
    requireCount(shape, values.size());
    std::shared_ptr<MultiArray> array = makeArray(shape, MultiArrayDataType::float16);
    platform::convertFloatToHalf(values.data(), array->data<std::uint16_t>(), values.size());
    return array;
}

std::shared_ptr<MultiArray> float32Array(const Shape& shape, std::span<const float> values) {
    requireCount(shape, values.size());
    std::shared_ptr<MultiArray> array = makeArray(shape, MultiArrayDataType::float32);
    if (!values.empty()) {
        std::memcpy(array->dataPointer(), values.data(), values.size_bytes());
    }
    return array;
}

std::shared_ptr<MultiArray> float16Array(const Shape& shape, const MultiArray& source) {
    return copyOf(shape, source, MultiArrayDataType::float16);
}

std::shared_ptr<MultiArray> float32Array(const Shape& shape, const MultiArray& source) {
    return copyOf(shape, source, MultiArrayDataType::float32);
}

std::vector<float> readFloats(const MultiArray& array) {
    std::vector<float> values(array.count());
    if (values.empty()) {
        return values;
    }
    // The bulk routes read memory front to back, which equals index order only for a dense array.
    // Other element types, such as int32, and strided arrays take the loop below.
    if (isDense(array) && array.dataType() == MultiArrayDataType::float32) {
        std::memcpy(values.data(), array.dataPointer(), values.size() * sizeof(float));
    } else if (isDense(array) && array.dataType() == MultiArrayDataType::float16) {
        platform::convertHalfToFloat(array.data<std::uint16_t>(), values.data(), values.size());
    } else {
        for (std::size_t index = 0; index < values.size(); ++index) {
            values[index] = static_cast<float>(array.number(index));
        }
    }
    return values;
}

bool isDense(const MultiArray& array) {
    const Shape& shape = array.shape();
    const Shape& strides = array.strides();
    // Walks from the last dimension outward, with expected as the stride a gapless layout would
    // have. Shape {2, 1, 3} with strides {3, 99, 1} passes: 1 matches, expected becomes 3, the
    // middle is skipped, 3 matches. Shape {2, 3} with strides {4, 1} fails, since each row is
    // followed by a gap of one element.
    std::size_t expected = 1;
    for (std::size_t dimension = shape.size(); dimension-- > 0;) {
        if (shape[dimension] <= 1) {
            continue;
        }
        if (strides[dimension] != expected) {
            return false;
        }
        expected *= shape[dimension];
    }
    return true;
}

} // namespace sonqua::KokoroAneArrays
