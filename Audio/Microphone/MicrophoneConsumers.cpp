/*
 * Passes each event on to several independent streams through a table of their write ends. The
 * lock covers only the table; continuations are called outside it, because ending a stream can run
 * the handler that calls remove(), which takes the same lock.
 */
#include "Audio/Microphone/MicrophoneConsumers.h"

#include <utility>
#include <variant>
#include <vector>

#include "Audio/Capture/CaptureStreamError.h"

namespace tamsel {

std::shared_ptr<MicrophoneConsumers> MicrophoneConsumers::make() {
    // The constructor is private, which rules out make_shared. Shared ownership is required, as
    // add() relies on weak_from_this().
    return std::shared_ptr<MicrophoneConsumers>(new MicrophoneConsumers());
}

AudioEventStream MicrophoneConsumers::add(std::optional<AudioEvent> first) {
    auto [stream, continuation] =
        AudioEventStream::makeStream(platform::BufferingPolicy::bufferingOldest(limit));
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        // Ids are not reused, so a late removal cannot hit a newer consumer.
        id = nextID_++;
        consumers_.emplace(id, continuation);
    }
    if (first) {
        continuation.yield(std::move(*first));
    }
    // Outside the lock: the handler takes it, and runs at once on a stream that has already ended.
    continuation.onTermination([weak = weak_from_this(), id](platform::TerminationReason) {
        // The weak pointer lets a stream outlive the table without keeping it alive.
        if (const auto consumers = weak.lock()) {
            consumers->remove(id);
        }
    });
    return std::move(stream);
}

void MicrophoneConsumers::remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // Erasing an absent id does nothing, so a removal here and one from the termination handler
    // may both happen.
    consumers_.erase(id);
}

void MicrophoneConsumers::yield(const AudioEvent& event) {
    std::vector<std::pair<std::uint64_t, AudioEventStream::Continuation>> consumers;
    {
        std::lock_guard lock(mutex_);
        consumers.assign(consumers_.begin(), consumers_.end());
    }
    std::vector<AudioEventStream::Continuation> overflowed;
    for (auto& [id, continuation] : consumers) {
        const auto result = continuation.yield(event);
        if (std::holds_alternative<platform::YieldDropped<AudioEvent>>(result)) {
            // Taken out before its stream is finished, so the next event is not offered to it.
            remove(id);
            overflowed.push_back(continuation);
        } else if (std::holds_alternative<platform::YieldTerminated>(result)) {
            remove(id);
        }
    }
    // The event is lost for these alone; they still read what they buffered, then the error.
    for (const auto& continuation : overflowed) {
        continuation.finish(std::make_exception_ptr(CaptureStreamError::bufferOverflow()));
    }
}

void MicrophoneConsumers::finishAll(std::exception_ptr error) {
    std::map<std::uint64_t, AudioEventStream::Continuation> removed;
    {
        std::lock_guard lock(mutex_);
        // Handlers run by the finishes below find an empty table or newer consumers, which this
        // call leaves open.
        removed.swap(consumers_);
    }
    for (const auto& [id, continuation] : removed) {
        if (error) {
            continuation.finish(error);
        } else {
            continuation.finish();
        }
    }
}

std::size_t MicrophoneConsumers::count() const {
    std::lock_guard lock(mutex_);
    return consumers_.size();
}

} // namespace tamsel
