#pragma once

#include <cstddef>
#include <limits>
#include <variant>

namespace platform {

// How many unread elements a stream keeps, and which one it gives up when full.
struct BufferingPolicy {
    enum class Kind {
        unbounded,       // keep everything
        bufferingOldest, // when full, the element being yielded is dropped
        bufferingNewest, // when full, the oldest buffered element is dropped to make room
    };

    Kind kind = Kind::unbounded;
    std::size_t limit = std::numeric_limits<std::size_t>::max();

    static constexpr BufferingPolicy unbounded() { return {}; }
    static constexpr BufferingPolicy bufferingOldest(std::size_t limit) {
        return {Kind::bufferingOldest, limit};
    }
    static constexpr BufferingPolicy bufferingNewest(std::size_t limit) {
        return {Kind::bufferingNewest, limit};
    }

    bool operator==(const BufferingPolicy&) const = default;
};

// The element was buffered (or handed straight to a waiting consumer); `remaining` is the free room left,
// the maximum size_t for an unbounded stream.
struct YieldEnqueued {
    std::size_t remaining = 0;
    bool operator==(const YieldEnqueued&) const = default;
};

// The buffer was full: `element` is the one given up (the new one or the oldest, per the policy).
template <class T> struct YieldDropped {
    T element;
    bool operator==(const YieldDropped&) const = default;
};

// The stream had already finished or been cancelled; the element was discarded.
struct YieldTerminated {
    bool operator==(const YieldTerminated&) const = default;
};

// What became of a yielded element.
template <class T> using YieldResult = std::variant<YieldEnqueued, YieldDropped<T>, YieldTerminated>;

// Why a stream ended, as its termination handler is told.
enum class TerminationReason {
    finished,  // the producer finished (with or without an error), or dropped its last continuation
    cancelled, // the consumer cancelled, stopped waiting through its stop token, or dropped the stream
};

} // namespace platform
