#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// The scores of a batched joint's "logits" [1, rows, 1, V], float32 or float16 with any strides:
// row i's score of token x lies at i × s1 + x × s3 of the data. It reads the array in place, which
// must outlive it.
class NemotronBatchedJointScores {
public:
    // Throws ASRError.processingFailed with the batched joint's message for logits that are not
    // four-dimensional, hold fewer than `rows` rows or no token, or are of another type.
    NemotronBatchedJointScores(const platform::MultiArray& logits, std::size_t rows);

    // V, the tokens of a row (the blank included).
    std::size_t count() const { return count_; }
    float at(std::size_t row, std::size_t token) const;
    // The plain pick of a row: the first greatest score (`blank` when no score is above the lowest
    // float, as a row of NaNs).
    std::size_t argmax(std::size_t row, std::size_t blank) const;

private:
    const float* floats_ = nullptr;
    const std::uint16_t* halves_ = nullptr;
    std::size_t count_ = 0;
    std::size_t rowStride_ = 0;
    std::size_t tokenStride_ = 0;
};

} // namespace sonqua
