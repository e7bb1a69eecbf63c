#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Concurrency/AsyncStream.h"

namespace sonqua {

// Turns a recognizer's progress calls into a stream of fractions, one stream per session: the consumer
// sees 0, the reported fractions in order, then 1 and the end, or the session's error. The buffer is
// unbounded, so a slow consumer never holds up the recognizer. Thread-safe.
class ProgressEmitter {
public:
    using Stream = platform::AsyncThrowingStream<double>;

    ProgressEmitter() = default;
    ProgressEmitter(const ProgressEmitter&) = delete;
    ProgressEmitter& operator=(const ProgressEmitter&) = delete;

    // The current session's stream (every caller gets the same one), or a new session starting at 0.
    // Read it from one thread at a time.
    std::shared_ptr<Stream> ensureSession();
    // Clamped to 0...1; ignored outside a session.
    void report(double progress);
    // Delivers 1 and ends the stream; ignored outside a session.
    void finishSession();
    // Ends the stream with `error`, whatever the state.
    void failSession(std::exception_ptr error);

private:
    std::mutex mutex_;
    std::optional<Stream::Continuation> continuation_;
    std::shared_ptr<Stream> streamStorage_;
    bool isActive_ = false;
};

} // namespace sonqua
