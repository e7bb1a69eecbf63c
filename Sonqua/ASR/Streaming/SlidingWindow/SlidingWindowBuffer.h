#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonqua {

// The audio the sliding-window recognizer keeps and the windows it cuts from it: each window is a
// centre of new audio with left context before it and look-ahead after it, the centres following
// each other without gaps. The first window has no left context; flush windows at the end of the
// input have no look-ahead. Positions are absolute sample indices since the start of the stream (or
// the last reset). After each cut the kept audio starts with the window just cut.
class SlidingWindowBuffer {
public:
    struct Window {
        std::vector<float> samples;
        // Absolute index of the first sample.
        std::int64_t startSample = 0;
        // The last window of the input.
        bool isLast = false;
    };

    // The three lengths in samples, each at least 0 and the chunk at least 1.
    SlidingWindowBuffer(std::int64_t chunkSamples, std::int64_t leftSamples, std::int64_t rightSamples);

    void append(std::span<const float> samples);
    // The next full window (centre and look-ahead received), or none until more audio arrives.
    std::optional<Window> nextWindow();
    // At the end of the input: the next window of what is left, up to a chunk each without
    // look-ahead; the last reaches back to hold up to chunk + left context samples.
    std::optional<Window> nextFlushWindow();
    // Drops the audio; windows restart at sample 0.
    void reset();

    // Absolute index just past the last sample received.
    std::int64_t end() const { return startIndex_ + static_cast<std::int64_t>(samples_.size()); }
    std::int64_t startIndex() const { return startIndex_; }
    std::int64_t nextCenterStart() const { return nextCenterStart_; }
    std::size_t keptSamples() const { return samples_.size(); }

private:
    Window cut(std::int64_t start, std::int64_t end, bool isLast) const;
    // Drops what lies before the start of the window just cut.
    void trim();

    const std::int64_t chunk_;
    const std::int64_t left_;
    const std::int64_t right_;
    std::vector<float> samples_;
    std::int64_t startIndex_ = 0;
    std::int64_t nextCenterStart_ = 0;
};

} // namespace sonqua
