#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sonqua {

// The samples a multilingual stream has received and not yet dropped, cut into chunks of a fixed size.
// Decoded samples are not removed one chunk at a time: the consumed prefix is dropped in one move once
// more than 16 chunks lie behind the read position.
class NemotronMultilingualSampleBuffer {
public:
    void append(std::span<const float> samples);
    // Samples at and after the read position.
    std::size_t remaining() const { return samples_.size() - offset_; }
    // The `size` samples at the read position; callers check remaining() first.
    std::span<const float> chunk(std::size_t size) const;
    // The `size` samples after the chunk at the read position, when that many are buffered.
    std::span<const float> followingChunk(std::size_t size) const;
    bool hasFollowingChunk(std::size_t size) const { return remaining() >= 2 * size; }
    // Moves the read position past one chunk and compacts when more than 16 chunks are consumed.
    void advance(std::size_t size);
    // Appends zeros until a whole chunk is buffered at the read position.
    void padToChunk(std::size_t size);
    void clear();

    std::size_t offset() const { return offset_; }
    std::size_t size() const { return samples_.size(); }

private:
    std::vector<float> samples_;
    std::size_t offset_ = 0;
};

} // namespace sonqua
