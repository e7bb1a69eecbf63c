/*
 * Keeps the current state and hands each change to every open stream. One mutex guards the state,
 * its number, the marks and the continuations, so subscribers see publications in the order of
 * their numbers. A stream that ends takes its own continuation out again, through a termination
 * handler that needs the same mutex.
 */
#include "Core/Dictation/Controller/DictationPublisher.h"

#include <utility>

namespace tamsel {

using platform::log::pub;

DictationPublisher::DictationPublisher(std::shared_ptr<platform::Clock> clock) : clock_(std::move(clock)) {}

platform::AsyncStream<DictationPublisher::Publication> DictationPublisher::subscribe() {
    auto [stream, continuation] = platform::AsyncStream<Publication>::makeStream();
    const platform::UUID id = platform::UUID::random();
    {
        // The first item and the registration share one lock: a publish() between them would
        // otherwise be missed by the new stream.
        std::lock_guard lock(mutex_);
        continuation.yield(Publication{sequence_, current_});
        continuations_.emplace(id, continuation);
    }
    // Runs once: when the subscriber lets go, or when finishAll() ends the stream.
    continuation.onTermination([this, id](platform::TerminationReason) {
        std::lock_guard lock(mutex_);
        continuations_.erase(id);
    });
    return std::move(stream);
}

void DictationPublisher::publish(DictationState state) {
    std::lock_guard lock(mutex_);
    if (state == current_) {
        return;
    }
    // A change from one Listening state to another is still numbered and sent, but leaves no log
    // line.
    if (!(current_.get<DictationState::Listening>() && state.get<DictationState::Listening>())) {
        logger_.info("state {} -> {}", pub(current_.description()), pub(state.description()));
    }
    current_ = std::move(state);
    // The first change gets number 1; a subscriber from before it starts with 0.
    ++sequence_;
    marks_.record(current_, sequence_, clock_->now());
    for (const auto& [id, continuation] : continuations_) {
        continuation.yield(Publication{sequence_, current_});
    }
}

DictationState DictationPublisher::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

DictationPublisher::Evidence DictationPublisher::evidence() const {
    std::lock_guard lock(mutex_);
    return {marks_, continuations_.size()};
}

void DictationPublisher::finishAll() {
    std::map<platform::UUID, platform::AsyncStream<Publication>::Continuation> continuations;
    {
        // Once the map is swapped empty, each handler's erase finds nothing, and the loop below
        // walks a map that no one else changes.
        std::lock_guard lock(mutex_);
        continuations.swap(continuations_);
    }
    // Each stream's termination handler takes the lock.
    for (const auto& [id, continuation] : continuations) {
        continuation.finish();
    }
}

} // namespace tamsel
