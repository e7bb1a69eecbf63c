#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// A read view over one encoder output, [1, H, T] or [1, T, H] float32, that copies one frame
// into the joint network's input through the strides the array reports. Built once per
// decoding call; reading a frame costs no model call and no allocation.
class EncoderFrameView {
public:
    // Throws ASRError.processingFailed for a shape, batch, hidden size, frame count or element
    // type the decoder cannot read.
    EncoderFrameView(std::shared_ptr<platform::MultiArray> encoderOutput, std::int64_t validLength,
                     std::int64_t expectedHiddenSize);

    std::size_t hiddenSize() const { return hiddenSize_; }
    // Readable frames: the smaller of the time dimension and the valid length.
    std::int64_t count() const { return count_; }
    std::size_t timeAxis() const { return timeAxis_; }
    std::size_t hiddenAxis() const { return hiddenAxis_; }
    std::size_t timeStride() const { return timeStride_; }
    std::size_t hiddenStride() const { return hiddenStride_; }

    // Copies frame `timeIndex` to `destination`, element i at i × destinationStride. Throws
    // ASRError.processingFailed for a frame outside the view or a stride the copy cannot take.
    void copyFrame(std::int64_t timeIndex, float* destination, std::size_t destinationStride) const;

private:
    std::shared_ptr<platform::MultiArray> array_;
    std::size_t hiddenSize_ = 0;
    std::int64_t count_ = 0;
    std::size_t timeAxis_ = 0;
    std::size_t hiddenAxis_ = 0;
    std::size_t timeStride_ = 0;
    std::size_t hiddenStride_ = 0;
    const float* basePointer_ = nullptr;
};

} // namespace sonqua
