/*
 * Checks a ring of samples that also carries markers at exact positions in the stream. Writes
 * return how many samples were lost, and reads stop at a marker until it is taken. Lost samples
 * become a marker of their own when the writer gives a source position, so ring space and marker
 * space can run out separately.
 */
#include "Audio/Capture/RingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <vector>

namespace tamsel {
namespace {

using Position = RingBuffer::SourcePosition;

// Each value equals its index plus start, so a skipped, repeated or swapped sample shows up in a
// comparison.
std::vector<float> ramp(int count, float start = 0) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::iota(samples.begin(), samples.end(), start);
    return samples;
}

// Trims the result to the count the ring really delivered, which may be less than asked for.
std::vector<float> readAll(RingBuffer& ring, std::int64_t count) {
    std::vector<float> out(static_cast<std::size_t>(count));
    out.resize(static_cast<std::size_t>(ring.read(out.data(), count)));
    return out;
}

TEST(RingBufferTest, CapacitiesRoundUpToPowersOfTwo) {
    EXPECT_EQ(RingBuffer(3).capacity(), 4);
    EXPECT_EQ(RingBuffer(1).capacity(), 1);
    EXPECT_EQ(RingBuffer(96000).capacity(), 131072);
    EXPECT_EQ(RingBuffer(8).markerCapacity(), 256);
    EXPECT_EQ(RingBuffer(8, 3).markerCapacity(), 4);
    EXPECT_THROW(RingBuffer(0), std::invalid_argument);
    EXPECT_THROW(RingBuffer(8, 0), std::invalid_argument);
    // Rounded up, this would be 2^62 floats, or 2^64 bytes, which a 64-bit size cannot hold.
    EXPECT_THROW(RingBuffer((std::int64_t{1} << 61) + 1), std::invalid_argument);
}

TEST(RingBufferTest, AFullRingRecordsTheRemainderAsOneLoss) {
    RingBuffer ring(8);
    const auto samples = ramp(10);
    EXPECT_EQ(ring.write(samples.data(), 10, Position{5, 6, 100}), 2);
    EXPECT_EQ(ring.available(), 8);
    // Eight samples fit, so the loss sits at stream position 8 and its source position moves from
    // 100 to 108, with 2 samples missing.
    EXPECT_EQ(ring.pendingMarker(),
              (RingBuffer::PositionedMarker{8, RingBuffer::LossMarker{Position{5, 6, 108}, 2}}));
    EXPECT_EQ(readAll(ring, 10), ramp(8));
    EXPECT_TRUE(ring.takeDueMarker().has_value());
    EXPECT_FALSE(ring.overflowed());

    RingBuffer untimed(8);
    // Without a source position the loss is only returned, and no marker is queued.
    EXPECT_EQ(untimed.write(samples.data(), 10), 2);
    EXPECT_EQ(untimed.pendingMarker(), std::nullopt);
    EXPECT_EQ(untimed.write(samples.data(), 0), 0);
    EXPECT_EQ(untimed.write(samples.data(), -1), 0);
    EXPECT_EQ(untimed.available(), 8);
}

TEST(RingBufferTest, ReadsStopAtTheNextMarkerUntilItIsTaken) {
    RingBuffer ring(16);
    const auto samples = ramp(8);
    ring.write(samples.data(), 5);
    ASSERT_TRUE(ring.mark(RingBuffer::RunMarker{1, 2}));
    ring.write(samples.data() + 5, 3);

    EXPECT_EQ(ring.takeDueMarker(), std::nullopt); // not due before sample 5 is read
    EXPECT_EQ(readAll(ring, 8), ramp(5));
    // Three samples are still waiting, but the marker at 5 blocks them.
    EXPECT_EQ(readAll(ring, 8), std::vector<float>{});
    EXPECT_EQ(ring.takeDueMarker(), (RingBuffer::PositionedMarker{5, RingBuffer::RunMarker{1, 2}}));
    EXPECT_EQ(readAll(ring, 8), ramp(3, 5));
}

TEST(RingBufferTest, ReadsWrapAroundTheEndInOrder) {
    RingBuffer ring(8);
    const auto first = ramp(6);
    ring.write(first.data(), 6);
    readAll(ring, 6);
    const auto second = ramp(7, 100);
    // Writing starts at index 6 of 8, so two samples go at the end and five at the front.
    EXPECT_EQ(ring.write(second.data(), 7), 0);
    EXPECT_EQ(readAll(ring, 7), second);
}

TEST(RingBufferTest, AFullMarkerQueueOverflowsTheRingForGood) {
    RingBuffer ring(4, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(ring.mark(RingBuffer::RunMarker{0, 0}));
    const auto samples = ramp(2);
    ring.write(samples.data(), 2); // fits without a marker
    const auto big = ramp(5);
    // Two samples would fit and three need a loss marker, but the marker queue is full. The whole
    // write therefore counts as lost.
    EXPECT_EQ(ring.write(big.data(), 5, Position{0, 0, 0}), 5);
    EXPECT_TRUE(ring.overflowed());
    EXPECT_EQ(ring.available(), 2); // the copied samples stayed unpublished
    // There is room for this sample, yet an overflowed ring refuses it.
    EXPECT_EQ(ring.write(samples.data(), 1), 1);
    EXPECT_FALSE(ring.mark(RingBuffer::RunMarker{0, 0}));
}

} // namespace
} // namespace tamsel
