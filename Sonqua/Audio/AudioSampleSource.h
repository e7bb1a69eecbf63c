#pragma once

#include <cstdint>
#include <span>

namespace sonqua {

// A read-only, random-access view of a whole recording of mono 32-bit float samples at the
// model's rate, from which long-audio processing copies windows by sample position. Sources
// are immutable: any number of threads may read one at once.
class AudioSampleSource {
public:
    virtual ~AudioSampleSource() = default;

    virtual std::int64_t sampleCount() const = 0;

    // Copies up to `count` samples (never more than `into` holds) from sample `offset` (below 0
    // counts as 0) to the start of `into`. Fewer are copied when the recording ends first, none
    // when `count` is not positive or `offset` is at or past the end; the rest of `into` keeps its
    // contents, so callers that need zeros past the end fill the buffer first. May throw the
    // source's own error.
    virtual void copySamples(std::span<float> into, std::int64_t offset, std::int64_t count) const = 0;

protected:
    // The number of samples to copy from `offset` (already clamped at 0) under the contract above.
    static std::int64_t copyableCount(std::int64_t available, std::size_t capacity, std::int64_t offset,
                                      std::int64_t count);
};

} // namespace sonqua
