#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace tamsel {

// Carries mono float samples from one realtime producer thread to one consumer without locks,
// allocation or system calls, with a queue of markers placed between samples: where a capture run
// begins, and where samples were lost because the ring was full. Counters count since creation and
// never wrap; each side publishes its own counters with release stores after the data they cover.
class RingBuffer {
public:
    // Where a frame sits in the producer's capture run. (The records below have no member initializers
    // so that they stay default-constructible inside the class; `{}` zeroes them.)
    struct SourcePosition {
        std::uint64_t hostTime;           // start of the run, host clock
        std::uint64_t continuousHostTime; // start of the run, continuous clock
        std::uint64_t frame;              // the frame's index in the run, at the source's rate
        bool operator==(const SourcePosition&) const = default;
    };

    struct RunMarker {
        std::uint64_t hostTime;
        std::uint64_t continuousHostTime;
        bool operator==(const RunMarker&) const = default;
    };
    struct LossMarker {
        SourcePosition source; // the first lost frame
        std::int64_t frames;
        bool operator==(const LossMarker&) const = default;
    };
    using Marker = std::variant<RunMarker, LossMarker>;

    // `position` is the value of head at which the marker applies: it lies between samples
    // position − 1 and position.
    struct PositionedMarker {
        std::int64_t position;
        Marker marker;
        bool operator==(const PositionedMarker&) const = default;
    };

    static constexpr std::int64_t defaultMarkerCapacity = 256;

    // Both counts are rounded up to powers of two. Throws std::invalid_argument unless
    // 1 ≤ capacity ≤ 2^62 (rounded below 2^61) and markerCapacity ≥ 1.
    explicit RingBuffer(std::int64_t capacity, std::int64_t markerCapacity = defaultMarkerCapacity);
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    std::int64_t capacity() const { return capacity_; }
    std::int64_t markerCapacity() const { return markerCapacity_; }

    // Producer side.

    // Stores what fits and returns how many of the `count` samples were not stored. With a timing (the
    // position of the first sample), the rest becomes one loss marker right after the stored samples;
    // if that marker cannot be placed the ring overflows and nothing of this write is published.
    std::int64_t write(const float* samples, std::int64_t count, std::optional<SourcePosition> timing);
    std::int64_t write(const float* samples, std::int64_t count) {
        return write(samples, count, std::nullopt);
    }
    // Places a marker at the current head; false (and the ring overflowed) when the queue is full.
    bool mark(const Marker& marker);

    // Consumer side.

    // Copies up to `count` samples, never reading past the next pending marker.
    std::int64_t read(float* destination, std::int64_t count);
    std::int64_t available() const;
    // The oldest marker not yet taken, due or not.
    std::optional<PositionedMarker> pendingMarker() const;
    // Takes the pending marker when it is due (its position is the consumer's tail).
    std::optional<PositionedMarker> takeDueMarker();

    // Either side: a marker did not fit. Never cleared; the owner treats the ring as finished.
    bool overflowed() const { return overflow_.load(std::memory_order_acquire); }

private:
    bool publish(std::int64_t position, const Marker& marker);
    void setOverflow() { overflow_.store(true, std::memory_order_release); }

    std::int64_t capacity_;
    std::int64_t mask_;
    std::unique_ptr<float[]> storage_;
    std::int64_t markerCapacity_;
    std::unique_ptr<PositionedMarker[]> markers_;

    // Producer and consumer counters on separate cache lines, so neither side's stores slow the other.
    alignas(64) std::atomic<std::int64_t> head_{0};
    std::atomic<std::int64_t> markerHead_{0};
    alignas(64) std::atomic<std::int64_t> tail_{0};
    std::atomic<std::int64_t> markerTail_{0};
    alignas(64) std::atomic<bool> overflow_{false};
};

} // namespace tamsel
