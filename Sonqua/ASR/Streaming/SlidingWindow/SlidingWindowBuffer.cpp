/*
 * Collects incoming samples and cuts them into overlapping windows whose centres advance without
 * gaps. append feeds the buffer, nextWindow is called until it returns none, and nextFlushWindow
 * then drains the rest at the end of the input; both share nextCenterStart_, and trim drops old
 * audio after each cut.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace sonqua {

SlidingWindowBuffer::SlidingWindowBuffer(std::int64_t chunkSamples, std::int64_t leftSamples,
                                         std::int64_t rightSamples)
    : chunk_(chunkSamples), left_(leftSamples), right_(rightSamples) {
    // A chunk of no samples would cut the same window forever.
    if (chunk_ < 1 || left_ < 0 || right_ < 0) {
        throw std::invalid_argument(
            "SlidingWindowBuffer: the chunk needs a sample and no context is negative");
    }
}

void SlidingWindowBuffer::append(std::span<const float> samples) {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

std::optional<SlidingWindowBuffer::Window> SlidingWindowBuffer::nextWindow() {
    const std::int64_t center = nextCenterStart_;
    // With chunk 10, left 4 and right 2, the first window needs 12 samples and is [0, 12); the
    // second needs 22 and is [6, 22).
    if (end() < center + chunk_ + right_) {
        return std::nullopt;
    }
    Window window = cut(std::max<std::int64_t>(0, center - left_), center + chunk_ + right_, false);
    nextCenterStart_ += chunk_;
    trim();
    return window;
}

std::optional<SlidingWindowBuffer::Window> SlidingWindowBuffer::nextFlushWindow() {
    const std::int64_t center = nextCenterStart_;
    const std::int64_t total = end();
    if (center >= total) {
        return std::nullopt;
    }
    const std::int64_t take = std::min(total - center, chunk_);
    const std::int64_t centerEnd = center + take;
    const bool isLast = centerEnd >= total;
    std::int64_t start = std::max<std::int64_t>(0, center - left_);
    if (isLast) {
        // A short last centre gets more left context. With chunk 10, left 4, centre 20 and 25
        // samples received, the start moves from 16 back to 11, giving 14 samples.
        start = std::min(start, std::max<std::int64_t>(0, centerEnd - chunk_ - left_));
    }
    // Never before the kept audio: the last window reaches back only as far as that goes.
    Window window = cut(std::max(start, startIndex_), centerEnd, isLast);
    nextCenterStart_ += take;
    trim();
    return window;
}

SlidingWindowBuffer::Window SlidingWindowBuffer::cut(std::int64_t start, std::int64_t end,
                                                     bool isLast) const {
    // Absolute positions become vector offsets by subtracting startIndex_, the position of the
    // first kept sample.
    const auto from = samples_.begin() + std::max<std::int64_t>(0, start - startIndex_);
    const auto to = samples_.begin() + (end - startIndex_);
    return Window{std::vector<float>(from, std::max(from, to)), start, isLast};
}

void SlidingWindowBuffer::trim() {
    // A chunk more than the next window's left context is kept, so that a short last flush window
    // can reach back.
    const std::int64_t dropBefore = std::max<std::int64_t>(0, nextCenterStart_ - left_ - chunk_);
    const std::int64_t count = dropBefore - startIndex_;
    if (count > 0 && count <= static_cast<std::int64_t>(samples_.size())) {
        samples_.erase(samples_.begin(), samples_.begin() + count);
        startIndex_ = dropBefore;
    }
}

void SlidingWindowBuffer::reset() {
    samples_.clear();
    startIndex_ = 0;
    nextCenterStart_ = 0;
}

} // namespace sonqua
