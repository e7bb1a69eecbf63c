/*
 * Turns a segment's times in seconds into sample positions at a given rate, checking each product
 * before it is cast.
 */
#include "Sonqua/Audio/VadSegment.h"

#include <stdexcept>

namespace sonqua {

namespace {

// The check comes first because casting a double outside the integer's range is undefined
// behaviour. 1.5 s at 16000 Hz gives 24000.
std::int64_t segmentTimeSamples(double seconds, int sampleRate) {
    const double product = seconds * sampleRate;
    // Within (-2^63 - 1, 2^63): what truncates to a signed 64-bit count; a NaN fails too.
    if (!(product > -9223372036854775809.0 && product < 9223372036854775808.0)) {
        throw std::out_of_range("VadSegment: the time does not fit a sample count");
    }
    return static_cast<std::int64_t>(product);
}

} // namespace

std::int64_t VadSegment::startSample(int sampleRate) const {
    return segmentTimeSamples(startTime, sampleRate);
}

std::int64_t VadSegment::endSample(int sampleRate) const {
    return segmentTimeSamples(endTime, sampleRate);
}

std::int64_t VadSegment::sampleCount(int sampleRate) const {
    const std::int64_t start = startSample(sampleRate);
    const std::int64_t end = endSample(sampleRate);
    std::int64_t count = 0;
    // Both ends can fit while their difference does not, as with a hugely negative start and a
    // huge end. An end before the start gives a negative count.
    if (__builtin_sub_overflow(end, start, &count)) {
        throw std::out_of_range("VadSegment: the sample count does not fit 64 bits");
    }
    return count;
}

} // namespace sonqua
