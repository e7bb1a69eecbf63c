#pragma once

#include <string>

namespace sonqua {

// One recognized piece with its times in seconds from the start of the audio.
struct TimestampedSegment {
    double startTime = 0;
    double endTime = 0;
    std::string text;

    bool operator==(const TimestampedSegment&) const = default;
};

} // namespace sonqua
