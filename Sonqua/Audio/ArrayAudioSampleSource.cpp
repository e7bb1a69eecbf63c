/*
 * Copies a range of the in-memory samples into the caller's span, raising a negative offset to 0
 * without shortening the requested count.
 */
#include "Sonqua/Audio/ArrayAudioSampleSource.h"

#include <algorithm>

namespace sonqua {

void ArrayAudioSampleSource::copySamples(std::span<float> into, std::int64_t offset,
                                         std::int64_t count) const {
    offset = std::max<std::int64_t>(offset, 0);
    const std::int64_t n = copyableCount(sampleCount(), into.size(), offset, count);
    if (n > 0) {
        std::copy_n(samples.begin() + offset, n, into.begin());
    }
}

} // namespace sonqua
