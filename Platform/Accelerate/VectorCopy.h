#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Block moves and fills over dense runs of elements. The ranges of a copy must not overlap.
void copyFloats(const float* source, float* destination, std::size_t count);
void clearFloats(float* destination, std::size_t count);
void fillFloats(float value, float* destination, std::size_t count);
void fillDoubles(double value, double* destination, std::size_t count);
void fillInt32(std::int32_t value, std::int32_t* destination, std::size_t count);

} // namespace platform
