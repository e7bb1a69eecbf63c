/*
 * Moves samples between two threads through a power-of-two array, with a second ring of markers
 * tied to sample positions. The producer calls write and mark and advances the heads; the consumer
 * calls read and takeDueMarker and advances the tails. The consumer has to alternate its two
 * calls, because read stops at a pending marker and returns 0 there until takeDueMarker removes
 * it. An overflow is permanent: it refuses later writes and markers, while samples already
 * published stay readable.
 */
#include "Audio/Capture/RingBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace tamsel {
namespace {

// The realtime side must never fall back to a lock inside the atomics.
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// A power of two lets a growing counter become a slot with a bit mask: 5 becomes 8, and 8 stays 8.
std::int64_t roundUpToPowerOfTwo(std::int64_t value) {
    return static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(value)));
}

// Copies `count` samples between a linear block and the ring slots starting at `slot`, wrapping once.
void copyIntoRing(float* ring, std::int64_t capacity, std::int64_t slot, const float* source,
                  std::int64_t count) {
    // With capacity 8, slot 6 and count 5, two samples land in slots 6 and 7 and three in slots 0
    // to 2. The count must not exceed the capacity, which callers ensure by clamping it first.
    const std::int64_t first = std::min(count, capacity - slot);
    std::memcpy(ring + slot, source, static_cast<std::size_t>(first) * sizeof(float));
    std::memcpy(ring, source + first, static_cast<std::size_t>(count - first) * sizeof(float));
}

void copyFromRing(const float* ring, std::int64_t capacity, std::int64_t slot, float* destination,
                  std::int64_t count) {
    const std::int64_t first = std::min(count, capacity - slot);
    std::memcpy(destination, ring + slot, static_cast<std::size_t>(first) * sizeof(float));
    std::memcpy(destination + first, ring, static_cast<std::size_t>(count - first) * sizeof(float));
}

} // namespace

RingBuffer::RingBuffer(std::int64_t capacity, std::int64_t markerCapacity) {
    constexpr std::int64_t maximumCapacity = std::int64_t{1} << 62;
    if (capacity < 1 || capacity > maximumCapacity || markerCapacity < 1 ||
        markerCapacity > maximumCapacity) {
        throw std::invalid_argument("ring buffer capacity out of range");
    }
    capacity_ = roundUpToPowerOfTwo(capacity);
    // Tested again after rounding: 2^60 + 1 passes the first check but rounds up to 2^61 and is
    // refused here.
    if (capacity_ >= (std::int64_t{1} << 61)) {
        throw std::invalid_argument("ring buffer capacity out of range");
    }
    mask_ = capacity_ - 1;
    storage_ = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(capacity_));
    markerCapacity_ = roundUpToPowerOfTwo(markerCapacity);
    markers_ = std::make_unique<PositionedMarker[]>(static_cast<std::size_t>(markerCapacity_));
}

std::int64_t RingBuffer::write(const float* samples, std::int64_t count,
                               std::optional<SourcePosition> timing) {
    if (count < 1) {
        return 0;
    }
    if (overflowed()) {
        return count;
    }
    const std::int64_t head = head_.load(std::memory_order_relaxed);
    // Pairs with the release store in read, so the consumer has finished copying out of a slot
    // before it is overwritten.
    const std::int64_t tail = tail_.load(std::memory_order_acquire);
    // With capacity 8, head 10 and tail 4, two slots are free; a write of 5 stores 2 in slots 2
    // and 3, and the other 3 become a loss marker at position 12.
    const std::int64_t written = std::min(capacity_ - (head - tail), count);
    copyIntoRing(storage_.get(), capacity_, head & mask_, samples, written);

    const std::int64_t rest = count - written;
    if (rest >= 1 && timing) {
        SourcePosition source = *timing;
        // The loss marker must be visible before the head that passes it, so it is published first.
        if (__builtin_add_overflow(source.frame, static_cast<std::uint64_t>(written), &source.frame) ||
            !publish(head + written, LossMarker{source, rest})) {
            // The copied samples stay unpublished: head does not move.
            setOverflow();
            return count;
        }
    }
    head_.store(head + written, std::memory_order_release);
    return rest;
}

bool RingBuffer::mark(const Marker& marker) {
    return publish(head_.load(std::memory_order_relaxed), marker);
}

bool RingBuffer::publish(std::int64_t position, const Marker& marker) {
    if (overflowed()) {
        return false;
    }
    const std::int64_t markerHead = markerHead_.load(std::memory_order_relaxed);
    const std::int64_t markerTail = markerTail_.load(std::memory_order_acquire);
    if (markerHead - markerTail >= markerCapacity_) {
        setOverflow();
        return false;
    }
    markers_[static_cast<std::size_t>(markerHead & (markerCapacity_ - 1))] =
        PositionedMarker{position, marker};
    markerHead_.store(markerHead + 1, std::memory_order_release);
    return true;
}

std::int64_t RingBuffer::read(float* destination, std::int64_t count) {
    if (count < 1) {
        return 0;
    }
    const std::int64_t tail = tail_.load(std::memory_order_relaxed);
    // Head is loaded before the marker queue is looked at. A loss marker is published before the
    // head that passes it, so a consumer that sees the new head also sees the marker and cannot
    // read across the gap.
    const std::int64_t head = head_.load(std::memory_order_acquire);
    std::int64_t n = std::min(head - tail, count);
    if (const auto marker = pendingMarker()) {
        n = std::min(n, marker->position - tail);
    }
    copyFromRing(storage_.get(), capacity_, tail & mask_, destination, n);
    tail_.store(tail + n, std::memory_order_release);
    return n;
}

std::int64_t RingBuffer::available() const {
    return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
}

std::optional<RingBuffer::PositionedMarker> RingBuffer::pendingMarker() const {
    const std::int64_t markerTail = markerTail_.load(std::memory_order_relaxed);
    if (markerTail == markerHead_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return markers_[static_cast<std::size_t>(markerTail & (markerCapacity_ - 1))];
}

std::optional<RingBuffer::PositionedMarker> RingBuffer::takeDueMarker() {
    auto marker = pendingMarker();
    if (!marker || marker->position != tail_.load(std::memory_order_relaxed)) {
        return std::nullopt;
    }
    // The marker was copied out above, so the producer may reuse its slot as soon as this store is
    // visible.
    markerTail_.store(markerTail_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return marker;
}

} // namespace tamsel
