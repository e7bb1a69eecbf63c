/*
 * Gives typed, strided access to a batch of token scores without copying them. The constructor
 * checks the layout once and keeps one of two pointers, and that choice tells `at` and `argmax`
 * how to read an element.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBatchedJointScores.h"

#include <limits>

#include "Platform/Accelerate/Float16.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

NemotronBatchedJointScores::NemotronBatchedJointScores(const MultiArray& logits, std::size_t rows) {
    const auto& shape = logits.shape();
    const auto type = logits.dataType();
    // More rows than asked for are accepted.
    if (shape.size() != 4 || shape[0] < 1 || shape[1] < rows || shape[2] < 1 || shape[3] < 1 ||
        (type != MultiArrayDataType::float32 && type != MultiArrayDataType::float16)) {
        throw ASRError::processingFailed(NemotronMultilingualDecoderMessages::speculativeJointFailed);
    }
    count_ = shape[3];
    rowStride_ = logits.strides()[1];
    tokenStride_ = logits.strides()[3];
    if (type == MultiArrayDataType::float32) {
        floats_ = logits.data<float>();
    } else {
        halves_ = logits.data<std::uint16_t>();
    }
}

float NemotronBatchedJointScores::at(std::size_t row, std::size_t token) const {
    // With a row stride of 1024 and a token stride of 1, row 2, token 5 is element 2053. Neither
    // index is checked here.
    const std::size_t offset = row * rowStride_ + token * tokenStride_;
    return floats_ ? floats_[offset] : platform::halfToFloat(halves_[offset]);
}

std::size_t NemotronBatchedJointScores::argmax(std::size_t row, std::size_t blank) const {
    // Adjacent float32 scores need no per-element type test or stride multiplication, so they are
    // scanned directly.
    if (floats_ && tokenStride_ == 1) {
        const float* scores = floats_ + row * rowStride_;
        std::size_t best = 0;
        for (std::size_t x = 1; x < count_; ++x) {
            if (scores[x] > scores[best]) {
                best = x;
            }
        }
        return best;
    }
    std::size_t best = blank;
    float bestScore = std::numeric_limits<float>::lowest();
    for (std::size_t x = 0; x < count_; ++x) {
        const float score = at(row, x);
        // The strict comparison keeps the lowest token index on a tie, as in the scan above.
        if (score > bestScore) {
            best = x;
            bestScore = score;
        }
    }
    return best;
}

} // namespace sonqua
