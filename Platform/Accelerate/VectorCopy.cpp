/*
 * Copies and fills runs whose counts are in elements, not bytes; a count of zero writes nothing.
 */
#include "Platform/Accelerate/VectorCopy.h"

#include <algorithm>
#include <cstring>

namespace platform {

void copyFloats(const float* source, float* destination, std::size_t count) {
    // memcpy requires valid pointers even for zero bytes, so this check lets an empty run come
    // with null ones.
    if (count > 0) {
        std::memcpy(destination, source, count * sizeof(float));
    }
}

void clearFloats(float* destination, std::size_t count) {
    std::fill_n(destination, count, 0.0f);
}

void fillFloats(float value, float* destination, std::size_t count) {
    std::fill_n(destination, count, value);
}

void fillDoubles(double value, double* destination, std::size_t count) {
    std::fill_n(destination, count, value);
}

void fillInt32(std::int32_t value, std::int32_t* destination, std::size_t count) {
    std::fill_n(destination, count, value);
}

} // namespace platform
