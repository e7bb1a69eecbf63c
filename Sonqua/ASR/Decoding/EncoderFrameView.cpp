/*
 * Checks an encoder output once, at construction, and works out which axis is time and which is
 * hidden. From then on a frame is a start pointer plus a stride, so copyFrame serves both layouts
 * with the same arithmetic. The view shares ownership of the array, which keeps the raw pointer
 * into it valid.
 */
#include "Sonqua/ASR/Decoding/EncoderFrameView.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/ASR/Decoding/StridedFloatCopy.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::MultiArrayDataType;
using platform::MultiArrayLayout;

namespace {

bool fitsInt32(std::size_t value) {
    return value <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

} // namespace

EncoderFrameView::EncoderFrameView(std::shared_ptr<platform::MultiArray> encoderOutput,
                                   std::int64_t validLength, std::int64_t expectedHiddenSize)
    : array_(std::move(encoderOutput)) {
    const auto& shape = array_->shape();
    if (shape.size() != 3) {
        throw ASRError::processingFailed("Invalid encoder output shape: " + MultiArrayLayout::text(shape));
    }
    if (shape[0] != 1) {
        throw ASRError::processingFailed(fmt::format("Unsupported batch dimension: {}", shape[0]));
    }
    // A negative expected size must not reach the cast, which would wrap it to a huge unsigned
    // number.
    const auto matches = [&](std::size_t dimension) {
        return expectedHiddenSize >= 0 && dimension == static_cast<std::size_t>(expectedHiddenSize);
    };
    // Axis 1 is tried first, so when both axes have the expected size, as in [1, 1024, 1024], the
    // array is read as [1, H, T].
    if (matches(shape[1])) {
        hiddenAxis_ = 1;
        timeAxis_ = 2;
    } else if (matches(shape[2])) {
        hiddenAxis_ = 2;
        timeAxis_ = 1;
    } else {
        throw ASRError::processingFailed(fmt::format("Encoder hidden size mismatch: {}, expected {}",
                                                     MultiArrayLayout::text(shape), expectedHiddenSize));
    }
    timeStride_ = array_->strides()[timeAxis_];
    hiddenStride_ = array_->strides()[hiddenAxis_];
    const auto timeDimension = static_cast<std::int64_t>(shape[timeAxis_]);
    // With 188 time steps and a valid length of 150, 150 frames are readable; a zero or negative
    // valid length ends in the throw below.
    count_ = std::min(timeDimension, validLength);
    if (count_ < 1) {
        throw ASRError::processingFailed("Encoder output has no frames");
    }
    // Must come before the typed pointer is taken, since frames are read as float.
    if (array_->dataType() != MultiArrayDataType::float32) {
        throw ASRError::processingFailed(
            fmt::format("Unsupported encoder output type: {}", array_->dataType().name()));
    }
    // Strides are never negative here, so no frame needs a base offset.
    basePointer_ = array_->data<float>();
    hiddenSize_ = shape[hiddenAxis_];
}

void EncoderFrameView::copyFrame(std::int64_t timeIndex, float* destination,
                                 std::size_t destinationStride) const {
    if (timeIndex < 0 || timeIndex >= count_) {
        throw ASRError::processingFailed(fmt::format("Encoder frame index out of range: {}", timeIndex));
    }
    // Strides count floats, not bytes. For a densely packed [1, 1024, 188] the time stride is 1
    // and the hidden stride 188, so frame 3 starts at offset 3 and its values lie 188 apart.
    const float* source = basePointer_ + static_cast<std::size_t>(timeIndex) * timeStride_;
    // A zero stride would read one element over and over for the whole frame.
    if (hiddenStride_ == 0) {
        throw ASRError::processingFailed("Invalid hidden stride: 0");
    }
    if (!fitsInt32(hiddenSize_)) {
        throw ASRError::processingFailed("Hidden size exceeds supported range");
    }
    if (!fitsInt32(hiddenStride_)) {
        throw ASRError::processingFailed("Hidden stride exceeds supported range");
    }
    if (!fitsInt32(destinationStride)) {
        throw ASRError::processingFailed("Destination stride exceeds supported range");
    }
    stridedFloatCopy(source, hiddenStride_, destination, destinationStride, hiddenSize_);
}

} // namespace sonqua
