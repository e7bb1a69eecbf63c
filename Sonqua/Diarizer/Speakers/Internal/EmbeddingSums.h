#pragma once

#include <cstddef>
#include <span>

namespace sonqua::internal {

// Sums over embeddings in single precision, as the vector library keeps them. The dot product reads
// the shorter length of the two.
inline float dotProduct(std::span<const float> a, std::span<const float> b) {
    const std::size_t count = a.size() < b.size() ? a.size() : b.size();
    float sum = 0;
    for (std::size_t index = 0; index < count; ++index) {
        sum += a[index] * b[index];
    }
    return sum;
}

inline float sumOfSquares(std::span<const float> values) {
    return dotProduct(values, values);
}

// Enough energy to count as speech: a Euclidean norm above 0.1. Empty, silent and NaN vectors fail.
inline bool passesEnergyGate(std::span<const float> embedding) {
    return sumOfSquares(embedding) > 0.01f;
}

} // namespace sonqua::internal
