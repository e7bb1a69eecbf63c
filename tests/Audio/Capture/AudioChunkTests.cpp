/*
 * Pins the integer arithmetic that turns host clock ticks into 16 kHz frame positions and back,
 * and the errors raised when a value cannot be represented. The scale test fixes the
 * multiply-then-divide step; the clock tests check worked conversions and both sides of the
 * largest frame count. The last test checks how the error type compares and what it says.
 */
#include "Audio/Capture/AudioChunk.h"
#include "Audio/Capture/CaptureStreamError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tamsel {
namespace {

// One tick lasts 125/3 ns, so a 62,500 ns frame at 16 kHz is 1,500 ticks.
constexpr HostTimebase ticks24MHz{125, 3};
constexpr std::uint64_t maxU64 = std::numeric_limits<std::uint64_t>::max();

// Catches only CaptureStreamError, so an exception of another type escapes to GoogleTest and fails
// the test, and a statement that throws nothing reaches ADD_FAILURE.
#define EXPECT_INVALID_CLOCK(statement)                                                                      \
    try {                                                                                                    \
        statement;                                                                                           \
        ADD_FAILURE() << "no error from " #statement;                                                        \
    } catch (const CaptureStreamError& error) {                                                              \
        EXPECT_EQ(error.kind(), CaptureStreamError::Kind::invalidClock);                                     \
    }

TEST(AudioChunkScaleTest, DividesTheFullProductAndRoundsDown) {
    EXPECT_EQ(AudioChunk::scale(7, 3, 2), 10u);
    EXPECT_EQ(AudioChunk::scale(0, 5, 3), 0u);
    EXPECT_EQ(AudioChunk::scale(7, 3, 0), std::nullopt);
    // The product needs 128 bits, the quotient fits.
    EXPECT_EQ(AudioChunk::scale(maxU64, maxU64, maxU64), maxU64);
    // 2^63 × 4 is 2^65: divided by 2 it gives 2^64, one more than fits, while by 3 and by 5 the
    // quotient fits and loses its fraction.
    EXPECT_EQ(AudioChunk::scale(std::uint64_t{1} << 63, 4, 2), std::nullopt);
    EXPECT_EQ(AudioChunk::scale(std::uint64_t{1} << 63, 4, 3), 12297829382473034410u);
    EXPECT_EQ(AudioChunk::scale(std::uint64_t{1} << 63, 4, 5), 7378697629483820646u);
}

TEST(AudioChunkClockTest, ConvertsTheWorkedValues) {
    EXPECT_EQ(AudioChunk::hostTicks(1, 16000, ticks24MHz), 1500u);
    EXPECT_EQ(AudioChunk::hostTicks(16000, 16000, ticks24MHz), 24'000'000u);
    EXPECT_EQ(AudioChunk::framePosition(24'000'000, 0, ticks24MHz), 16000);
    // 1,499 ticks are just short of one frame's 1,500, so the position rounds down to 0.
    EXPECT_EQ(AudioChunk::framePosition(1'499, 0, ticks24MHz), 0);
    EXPECT_EQ(AudioChunk::framePosition(5'000'000'000, 4'000'000'000), 16000);
    EXPECT_EQ(AudioChunk::hostTicks(16000, 16000), 1'000'000'000u);
    EXPECT_EQ(AudioChunk::hostTicks(3, 48000), 62'500u);
}

TEST(AudioChunkClockTest, FramePositionIsBoundedToTheLargestFrameCount) {
    const std::uint64_t t = 123'456'789;
    EXPECT_EQ(AudioChunk::framePosition(t, t), 0);
    EXPECT_INVALID_CLOCK(AudioChunk::framePosition(t - 1, t));
    // One 16 kHz frame is 62,500 ns.
    const std::uint64_t largest = 2'147'483'629ull * 62'500;
    EXPECT_EQ(AudioChunk::framePosition(t + largest, t), 2'147'483'629);
    EXPECT_EQ(AudioChunk::framePosition(t + largest + 62'499, t), 2'147'483'629);
    EXPECT_INVALID_CLOCK(AudioChunk::framePosition(t + largest + 62'500, t));
    // At 125/3 ns a tick, maxU64 ticks come to more nanoseconds than 64 bits hold; the conversion
    // has to fail rather than wrap to a small position.
    EXPECT_INVALID_CLOCK(AudioChunk::framePosition(maxU64, 0, ticks24MHz));
}

TEST(AudioChunkClockTest, HostTicksFailForUnusableRatesAndTimebases) {
    EXPECT_EQ(AudioChunk::hostTicks(0, 1), 0u);
    EXPECT_EQ(AudioChunk::hostTicks(0, 768000), 0u);
    EXPECT_INVALID_CLOCK(AudioChunk::hostTicks(0, 0));
    // The quotient here would round down to 0, yet the call must fail: the rate times the
    // timebase's 2 does not fit 64 bits.
    EXPECT_INVALID_CLOCK(AudioChunk::hostTicks(1, maxU64, HostTimebase{2, 1}));
    EXPECT_INVALID_CLOCK(AudioChunk::hostTicks(maxU64, 1));
    EXPECT_INVALID_CLOCK(AudioChunk::hostTicks(1, 16000, HostTimebase{0, 1}));
    EXPECT_INVALID_CLOCK(AudioChunk::framePosition(1, 0, HostTimebase{1, 0}));
}

TEST(AudioChunkClockTest, RunFramesCountFromTheTimelineStart) {
    const std::uint64_t since = 10'000'000'000;
    const AudioChunk::CaptureRun run{7, since + 1'000'000'000, 1600};
    EXPECT_EQ(run.frame(since), 17600);
    EXPECT_EQ((AudioChunk::CaptureRun{7, since, 0}.frame(since)), 0);

    // The extra parentheses keep the commas inside the braces from splitting the macro argument.
    EXPECT_INVALID_CLOCK((AudioChunk::CaptureRun{7, since, -1}.frame(since)));
    EXPECT_INVALID_CLOCK((AudioChunk::CaptureRun{7, since - 1, 0}.frame(since)));
    // The run starts one frame after the timeline, so its offset may be at most 2,147,483,628 for
    // the sum to stay within the largest frame count.
    EXPECT_INVALID_CLOCK((AudioChunk::CaptureRun{7, since + 62'500, 2'147'483'629}.frame(since)));
    EXPECT_EQ((AudioChunk::CaptureRun{7, since + 62'500, 2'147'483'628}.frame(since)), 2'147'483'629);
}

TEST(CaptureStreamErrorTest, KindsCompareByCaseAndCarryTheirDescriptions) {
    EXPECT_EQ(CaptureStreamError::invalidClock(), CaptureStreamError::invalidClock());
    EXPECT_FALSE(CaptureStreamError::invalidClock() == CaptureStreamError::bufferOverflow());
    EXPECT_STREQ(CaptureStreamError::bufferOverflow().what(),
                 "Audio capture buffer overflowed; some audio could not be delivered.");
    EXPECT_STREQ(CaptureStreamError::metadataOverflow().what(),
                 "Audio capture discontinuity metadata overflowed.");
    EXPECT_STREQ(CaptureStreamError::invalidClock().what(),
                 "Audio capture timing exceeded its supported range.");
}

} // namespace
} // namespace tamsel
