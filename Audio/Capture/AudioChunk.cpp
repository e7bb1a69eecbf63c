/*
 * Converts between host-clock ticks and 16 kHz frame positions in whole-number arithmetic.
 * framePosition and hostTicks go opposite ways through scale, which rounds down and returns
 * nullopt when there is no 64-bit result; they turn that into CaptureStreamError::invalidClock.
 * CaptureRun::frame adds a chunk's offset within its run to the position of the run's start.
 */
#include "Audio/Capture/AudioChunk.h"

#include "Audio/Capture/CaptureStreamError.h"

namespace tamsel {
namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000;

void requireTimebase(HostTimebase timebase) {
    if (!timebase.isValid()) {
        throw CaptureStreamError::invalidClock();
    }
}

} // namespace

std::optional<std::uint64_t> AudioChunk::scale(std::uint64_t v, std::uint64_t m, std::uint64_t d) {
    if (d == 0) {
        return std::nullopt;
    }
    const UInt128 product = static_cast<UInt128>(v) * m;
    // The quotient reaches 2^64 exactly when the product's high half is at least d, so the cast
    // below loses no bits. With v = 2^63, m = 4 and d = 2 the high half is 2 and the result is
    // nullopt.
    if (static_cast<std::uint64_t>(product >> 64) >= d) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(product / d);
}

std::int64_t AudioChunk::framePosition(std::uint64_t hostTime, std::uint64_t since, HostTimebase timebase) {
    if (hostTime < since) {
        throw CaptureStreamError::invalidClock();
    }
    requireTimebase(timebase);
    // Both factors are products of 32-bit values with constants well below 2^32: they cannot overflow.
    const auto frames = scale(hostTime - since, std::uint64_t{timebase.numerator} * wholeSampleRate,
                              std::uint64_t{timebase.denominator} * nanosecondsPerSecond);
    if (!frames || *frames > static_cast<std::uint64_t>(maximumFramePosition)) {
        throw CaptureStreamError::invalidClock();
    }
    return static_cast<std::int64_t>(*frames);
}

std::uint64_t AudioChunk::hostTicks(std::uint64_t frames, std::uint64_t sampleRate, HostTimebase timebase) {
    requireTimebase(timebase);
    std::uint64_t rateTicks = 0;
    if (__builtin_mul_overflow(sampleRate, std::uint64_t{timebase.numerator}, &rateTicks)) {
        throw CaptureStreamError::invalidClock();
    }
    // With a 1/1 timebase, 1,600 frames at 16,000 Hz give 1,600 × 10^9 ÷ 16,000 = 100,000,000
    // ticks. A rate of 0 leaves rateTicks at 0, which scale answers with nullopt.
    const auto ticks = scale(frames, std::uint64_t{timebase.denominator} * nanosecondsPerSecond, rateTicks);
    if (!ticks) {
        throw CaptureStreamError::invalidClock();
    }
    return *ticks;
}

std::int64_t AudioChunk::CaptureRun::frame(std::uint64_t since, HostTimebase timebase) const {
    if (frameOffset < 0) {
        throw CaptureStreamError::invalidClock();
    }
    const std::int64_t position = framePosition(continuousHostTime, since, timebase);
    std::int64_t result = 0;
    if (__builtin_add_overflow(position, frameOffset, &result) || result > maximumFramePosition) {
        throw CaptureStreamError::invalidClock();
    }
    return result;
}

} // namespace tamsel
