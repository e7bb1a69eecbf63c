/*
 * Hands input levels from a publisher to one current reader. open() swaps in a new continuation
 * under the lock, publish() yields to whichever is current, and a stream that terminates clears
 * the slot. The token settles the race between the two: an old stream's late termination finds a
 * newer token and leaves the new reader in place.
 */
#include "Audio/Microphone/MicrophoneLevelStream.h"

namespace tamsel {

std::shared_ptr<MicrophoneLevelStream> MicrophoneLevelStream::make() {
    return std::shared_ptr<MicrophoneLevelStream>(new MicrophoneLevelStream());
}

MicrophoneLevelStream::Stream MicrophoneLevelStream::open() {
    auto [stream, continuation] = Stream::makeStream(platform::BufferingPolicy::unbounded());
    std::optional<Stream::Continuation> previous;
    std::uint64_t token = 0;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(current_, continuation);
        token = ++token_;
    }
    // Finished after the lock is released, because the termination handler locks the same mutex.
    if (previous) {
        previous->finish();
    }
    continuation.onTermination([weak = weak_from_this(), token](platform::TerminationReason) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        std::lock_guard lock(self->mutex_);
        if (self->token_ == token) {
            self->current_.reset();
        }
    });
    return std::move(stream);
}

void MicrophoneLevelStream::publish(float level) {
    std::lock_guard lock(mutex_);
    if (current_) {
        current_->yield(level);
    }
}

bool MicrophoneLevelStream::hasReader() const {
    std::lock_guard lock(mutex_);
    return current_.has_value();
}

} // namespace tamsel
