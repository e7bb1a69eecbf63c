/*
 * Queues incoming samples in one vector and hands out views of it from a moving read position. A
 * view points into the vector, so it must be used up before the next append, padding, compacting
 * advance or clear.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSampleBuffer.h"

namespace sonqua {

namespace {

constexpr std::size_t chunksBeforeCompaction = 16;

} // namespace

void NemotronMultilingualSampleBuffer::append(std::span<const float> samples) {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

std::span<const float> NemotronMultilingualSampleBuffer::chunk(std::size_t size) const {
    return std::span<const float>(samples_).subspan(offset_, size);
}

std::span<const float> NemotronMultilingualSampleBuffer::followingChunk(std::size_t size) const {
    return std::span<const float>(samples_).subspan(offset_ + size, size);
}

void NemotronMultilingualSampleBuffer::advance(std::size_t size) {
    offset_ += size;
    // With chunks of 1000, the seventeenth advance reaches 17000 > 16000 and erases; moving the
    // tail this rarely keeps advancing cheap.
    if (offset_ > chunksBeforeCompaction * size) {
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(offset_));
        offset_ = 0;
    }
}

void NemotronMultilingualSampleBuffer::padToChunk(std::size_t size) {
    if (remaining() < size) {
        samples_.resize(offset_ + size, 0.0f);
    }
}

void NemotronMultilingualSampleBuffer::clear() {
    samples_.clear();
    offset_ = 0;
}

} // namespace sonqua
