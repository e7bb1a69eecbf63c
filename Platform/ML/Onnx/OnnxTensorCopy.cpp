/*
 * Moves tensor elements between an array with strides and a dense buffer, changing their type
 * where the two sides differ. Both entry points let forEachRow walk the two layouts together; it
 * yields element offsets, which they scale to bytes before handing a whole row to convert. There
 * the type pair picks the path: plain memcpy, a bulk half/float conversion, or one element at a
 * time through int64 or double. No state is kept between calls, and the dense buffer must have
 * room for every element of the shape.
 */
#include "Platform/ML/Onnx/OnnxTensorCopy.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Platform/ML/OnnxElementTypes.h"

namespace platform::onnx {

namespace {

// Widens to double, which holds every float16 and float32 value exactly, so reading loses nothing.
// The bytes go through memcpy because a byte pointer promises neither alignment nor an object of
// that type. Types other than float16 and float32 are read as eight-byte doubles.
double readFloat(const std::byte* at, ElementType type) {
    switch (type) {
    case ElementType::float16: {
        std::uint16_t bits;
        std::memcpy(&bits, at, sizeof bits);
        return halfToFloat(bits);
    }
    case ElementType::float32: {
        float value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    default: {
        double value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    }
}

void writeFloat(std::byte* at, ElementType type, double value) {
    switch (type) {
    case ElementType::float16: {
        const std::uint16_t bits = floatToHalf(static_cast<float>(value));
        std::memcpy(at, &bits, sizeof bits);
        return;
    }
    case ElementType::float32: {
        const auto single = static_cast<float>(value);
        std::memcpy(at, &single, sizeof single);
        return;
    }
    default:
        std::memcpy(at, &value, sizeof value);
        return;
    }
}

std::int64_t readInteger(const std::byte* at, ElementType type) {
    if (type == ElementType::int32) {
        std::int32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    std::int64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool writeInteger(std::byte* at, ElementType type, std::int64_t value) {
    if (type == ElementType::int32) {
        // The range is tested on the 64-bit value, before the cast that would drop its upper half:
        // 2147483647 is written, while 2147483648 returns false and leaves the destination
        // untouched.
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        const auto narrow = static_cast<std::int32_t>(value);
        std::memcpy(at, &narrow, sizeof narrow);
        return true;
    }
    std::memcpy(at, &value, sizeof value);
    return true;
}

bool isInteger(ElementType type) {
    return type == ElementType::int32 || type == ElementType::int64;
}

// Converts `count` elements, each side stepping by its own stride in bytes.
bool convert(const std::byte* from, ElementType fromType, std::size_t fromStep, std::byte* to,
             ElementType toType, std::size_t toStep, std::size_t count) {
    if (fromType == toType) {
        const std::size_t size = elementSize(fromType);
        // Only when both sides are packed can the row go as one block; 80 float32 values are then
        // a single copy of 320 bytes. With a gap on either side, a block copy would carry over or
        // overwrite bytes between the elements.
        if (fromStep == size && toStep == size) {
            std::memcpy(to, from, count * size);
            return true;
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(to + i * toStep, from + i * fromStep, size);
        }
        return true;
    }
    // The bulk converters count their strides in elements, so the byte steps are divided by the
    // element size: a step of 12 bytes between float32 values becomes 3.
    if (fromType == ElementType::float32 && toType == ElementType::float16) {
        convertFloatToHalf(reinterpret_cast<const float*>(from), static_cast<std::ptrdiff_t>(fromStep / 4),
                           reinterpret_cast<std::uint16_t*>(to), static_cast<std::ptrdiff_t>(toStep / 2),
                           count);
        return true;
    }
    if (fromType == ElementType::float16 && toType == ElementType::float32) {
        convertHalfToFloat(reinterpret_cast<const std::uint16_t*>(from),
                           static_cast<std::ptrdiff_t>(fromStep / 2), reinterpret_cast<float*>(to),
                           static_cast<std::ptrdiff_t>(toStep / 4), count);
        return true;
    }
    // Stops at the first value that does not fit, with the elements before it already written.
    if (isInteger(fromType)) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!writeInteger(to + i * toStep, toType, readInteger(from + i * fromStep, fromType))) {
                return false;
            }
        }
        return true;
    }
    // Among the float types, only pairs with float64 on exactly one side get this far.
    for (std::size_t i = 0; i < count; ++i) {
        writeFloat(to + i * toStep, toType, readFloat(from + i * fromStep, fromType));
    }
    return true;
}

} // namespace

void copyToTensor(const MultiArray& source, ElementType graphType, std::byte* destination) {
    const auto& shape = source.shape();
    const std::vector<std::size_t> dense = MultiArrayLayout::denseStrides(shape);
    const ElementType sourceType = sameElementType(source.dataType());
    const std::size_t sourceSize = source.dataType().elementSize();
    const std::size_t graphSize = elementSize(graphType);
    const std::size_t rowLength = shape.empty() ? 1 : shape.back();
    // Strides count elements, while convert steps in bytes. A float32 array of shape {2, 3} with
    // strides {1, 2} has rows of 3 elements that lie 8 bytes apart. Its second row starts at
    // element 1 of the source and element 3 of the dense buffer, so at bytes 4 and 6 when the
    // graph takes float16. An empty shape is a scalar: one element, and no last stride to ask for.
    const std::size_t sourceStep = shape.empty() ? sourceSize : source.strides().back() * sourceSize;
    const auto* base = static_cast<const std::byte*>(source.dataPointer());
    MultiArrayLayout::forEachRow(shape, source.strides(), dense, [&](std::size_t from, std::size_t to) {
        convert(base + from * sourceSize, sourceType, sourceStep, destination + to * graphSize, graphType,
                graphSize, rowLength);
    });
}

bool copyFromTensor(const std::byte* source, ElementType graphType, MultiArray& destination) {
    const auto& shape = destination.shape();
    const std::vector<std::size_t> dense = MultiArrayLayout::denseStrides(shape);
    const ElementType destinationType = sameElementType(destination.dataType());
    const std::size_t destinationSize = destination.dataType().elementSize();
    const std::size_t graphSize = elementSize(graphType);
    const std::size_t rowLength = shape.empty() ? 1 : shape.back();
    const std::size_t destinationStep =
        shape.empty() ? destinationSize : destination.strides().back() * destinationSize;
    auto* base = static_cast<std::byte*>(destination.dataPointer());
    bool fits = true;
    MultiArrayLayout::forEachRow(shape, dense, destination.strides(), [&](std::size_t from, std::size_t to) {
        // Once a row has failed, the short circuit skips convert for the rows after it, though the
        // walk itself runs to its end.
        fits = fits && convert(source + from * graphSize, graphType, graphSize, base + to * destinationSize,
                               destinationType, destinationStep, rowLength);
    });
    return fits;
}

} // namespace platform::onnx
