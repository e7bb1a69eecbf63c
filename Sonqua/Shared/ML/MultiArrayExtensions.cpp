/*
 * Fills, copies and touches multi-arrays. resetData and copyData take a whole-block route when
 * isGapFree allows it, and otherwise go through the number accessors one element at a time.
 */
#include "Sonqua/Shared/ML/MultiArrayExtensions.h"

#include <cstring>
#include <vector>

#include "Platform/Accelerate/VectorCopy.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// Compares the buffer's size with what its elements need: a 2 × 3 float32 array needs 24 bytes, so
// a 32-byte buffer has padding and fails.
bool isGapFree(const MultiArray& array) {
    return array.byteCount() == array.count() * array.dataType().elementSize();
}

} // namespace

void resetData(MultiArray& array, double value) {
    const std::size_t count = array.count();
    if (count == 0) {
        return;
    }
    if (isGapFree(array)) {
        // All-zero bytes mean zero in each of the four element types, so no switch is needed.
        // Negative zero compares equal to 0 and is stored as positive zero.
        if (value == 0) {
            std::memset(array.dataPointer(), 0, array.byteCount());
            return;
        }
        switch (array.dataType().value()) {
        case MultiArrayDataType::int32:
            // The number subscript's conversion, then a plain fill with its result.
            array.setNumber(0, value);
            platform::fillInt32(array.data<std::int32_t>()[0], array.data<std::int32_t>(), count);
            return;
        case MultiArrayDataType::float64:
            platform::fillDoubles(value, array.data<double>(), count);
            return;
        case MultiArrayDataType::float32:
            platform::fillFloats(static_cast<float>(value), array.data<float>(), count);
            return;
        case MultiArrayDataType::float16:
            // Leaves only the switch: float16 has no typed fill here and goes on to the element
            // loop.
            break;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        array.setNumber(i, value);
    }
}

void copyData(MultiArray& array, const MultiArray& source) {
    if (source.dataType() == array.dataType() && source.shape() == array.shape() &&
        source.strides() == array.strides() && isGapFree(array)) {
        // memmove rather than memcpy, as the two arrays may overlap in storage.
        std::memmove(array.dataPointer(), source.dataPointer(), array.byteCount());
        return;
    }
    const std::size_t count = array.count();
    // Reading everything before the first write keeps the target intact if a read throws, and
    // keeps overlapping arrays from feeding new values back in. A double holds each of the element
    // types exactly.
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = source.number(i);
    }
    for (std::size_t i = 0; i < count; ++i) {
        array.setNumber(i, values[i]);
    }
}

void prefetchToNeuralEngine(const MultiArray& array) {
    if (array.count() == 0) {
        return;
    }
    // volatile stops the compiler from dropping reads whose results are not used.
    [[maybe_unused]] volatile double first = array.number(0);
    [[maybe_unused]] volatile double last = array.number(array.count() - 1);
}

} // namespace sonqua
