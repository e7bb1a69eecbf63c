/*
 * Limits a copy request to the recording's end and the buffer's room.
 */
#include "Sonqua/Audio/AudioSampleSource.h"

#include <algorithm>

namespace sonqua {

std::int64_t AudioSampleSource::copyableCount(std::int64_t available, std::size_t capacity,
                                              std::int64_t offset, std::int64_t count) {
    if (count <= 0 || offset >= available) {
        return 0;
    }
    // Capping the capacity first keeps this cast from turning negative.
    const auto room = static_cast<std::int64_t>(std::min<std::size_t>(capacity, INT64_MAX));
    return std::min({count, room, available - offset});
}

} // namespace sonqua
