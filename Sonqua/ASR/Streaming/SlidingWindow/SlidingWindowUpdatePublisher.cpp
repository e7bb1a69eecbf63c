/*
 * Passes updates to the newest stream through a continuation held in a shared, mutex-guarded
 * state. stream() swaps in a new continuation and finishes the old one, publish yields to
 * whichever is current, and finish or destruction ends it. Termination handlers hold the state
 * weakly, so one that runs after the publisher is gone does nothing.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowUpdatePublisher.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace sonqua {

struct SlidingWindowUpdatePublisher::Current {
    std::mutex mutex;
    std::optional<Stream::Continuation> continuation;
    // Which stream `continuation` feeds.
    std::uint64_t generation = 0;

    // Empties the slot as it reads it, so a second finish finds nothing to end.
    std::optional<Stream::Continuation> take() {
        std::lock_guard lock(mutex);
        return std::exchange(continuation, std::nullopt);
    }
};

SlidingWindowUpdatePublisher::SlidingWindowUpdatePublisher() : current_(std::make_shared<Current>()) {}

SlidingWindowUpdatePublisher::~SlidingWindowUpdatePublisher() {
    finish();
}

SlidingWindowUpdatePublisher::Stream SlidingWindowUpdatePublisher::stream() {
    auto [stream, continuation] = Stream::makeStream(platform::BufferingPolicy::unbounded());
    std::optional<Stream::Continuation> previous;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(current_->mutex);
        previous = std::exchange(current_->continuation, continuation);
        // Numbered in the same locked step as the swap, so the number always matches the stored
        // continuation.
        generation = ++current_->generation;
    }
    // Finished outside the lock: its termination handler takes it.
    if (previous) {
        previous->finish();
    }
    const std::weak_ptr<Current> weak = current_;
    continuation.onTermination([weak, generation](platform::TerminationReason) {
        if (const auto current = weak.lock()) {
            std::lock_guard lock(current->mutex);
            // A replaced stream can terminate after its successor was installed; its older number
            // then keeps it from clearing the new continuation.
            if (current->generation == generation) {
                current->continuation.reset();
            }
        }
    });
    return std::move(stream);
}

void SlidingWindowUpdatePublisher::publish(const SlidingWindowTranscriptionUpdate& update) const {
    std::optional<Stream::Continuation> continuation;
    {
        std::lock_guard lock(current_->mutex);
        // Copied so that yield runs without the mutex, which a termination handler would need.
        continuation = current_->continuation;
    }
    if (continuation) {
        continuation->yield(update);
    }
}

void SlidingWindowUpdatePublisher::finish() {
    if (auto continuation = current_->take()) {
        continuation->finish();
    }
}

} // namespace sonqua
