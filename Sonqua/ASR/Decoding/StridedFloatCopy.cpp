/*
 * Moves floats between strided buffers, as one block when both are contiguous and otherwise one by
 * one.
 */
#include "Sonqua/ASR/Decoding/StridedFloatCopy.h"

#include <cstring>

namespace sonqua {

void stridedFloatCopy(const float* source, std::size_t sourceStride, float* destination,
                      std::size_t destinationStride, std::size_t count) {
    if (sourceStride == 1 && destinationStride == 1) {
        // Nothing to move when the count is 0 or both pointers are equal.
        if (count > 0 && source != destination) {
            std::memmove(destination, source, count * sizeof(float));
        }
        return;
    }
    // Strides 2 and 1 with count 3 read elements 0, 2, 4 and write 0, 1, 2.
    for (std::size_t i = 0; i < count; ++i) {
        destination[i * destinationStride] = source[i * sourceStride];
    }
}

} // namespace sonqua
