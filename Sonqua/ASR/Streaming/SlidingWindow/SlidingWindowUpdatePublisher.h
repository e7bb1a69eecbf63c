#pragma once

#include <memory>

#include "Platform/Concurrency/AsyncStream.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowTranscriptionUpdate.h"

namespace sonqua {

// Hands the sliding-window recognizer's updates to its one current consumer. Thread-safe; nothing
// of it is held while a stream runs its termination handler.
class SlidingWindowUpdatePublisher {
public:
    using Stream = platform::AsyncStream<SlidingWindowTranscriptionUpdate>;

    SlidingWindowUpdatePublisher();
    ~SlidingWindowUpdatePublisher();
    SlidingWindowUpdatePublisher(const SlidingWindowUpdatePublisher&) = delete;
    SlidingWindowUpdatePublisher& operator=(const SlidingWindowUpdatePublisher&) = delete;

    // A new unbounded stream that receives the updates from now on; the previous one is finished.
    // A stream whose consumer stops reading stops being the current one, unless a newer one is.
    Stream stream();
    // Dropped when there is no consumer.
    void publish(const SlidingWindowTranscriptionUpdate& update) const;
    // Finishes the current stream, if any.
    void finish();

    struct Current;

private:
    std::shared_ptr<Current> current_;
};

} // namespace sonqua
