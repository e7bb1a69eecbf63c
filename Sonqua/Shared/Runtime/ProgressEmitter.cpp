/*
 * Keeps one progress stream per session, with the stream, its continuation and the active flag set
 * and cleared together under a mutex. Yields happen under that lock too, so values from several
 * threads enter the stream one at a time. The session begins in ensureSession and ends in
 * finishSession or failSession, after which ensureSession makes a new one.
 */
#include "Sonqua/Shared/Runtime/ProgressEmitter.h"

#include <cmath>

namespace sonqua {

std::shared_ptr<ProgressEmitter::Stream> ProgressEmitter::ensureSession() {
    std::lock_guard guard(mutex_);
    if (streamStorage_) {
        return streamStorage_;
    }
    auto [stream, continuation] = Stream::makeStream(platform::BufferingPolicy::unbounded());
    streamStorage_ = std::make_shared<Stream>(std::move(stream));
    continuation_ = continuation;
    isActive_ = true;
    continuation.yield(0.0);
    return streamStorage_;
}

void ProgressEmitter::report(double progress) {
    std::lock_guard guard(mutex_);
    if (!isActive_ || !continuation_) {
        return;
    }
    // Not a number is no progress.
    const double clamped = std::isnan(progress) || progress <= 0 ? 0.0 : progress > 1 ? 1.0 : progress;
    continuation_->yield(clamped);
}

void ProgressEmitter::finishSession() {
    std::lock_guard guard(mutex_);
    if (!isActive_) {
        return;
    }
    if (continuation_) {
        continuation_->yield(1.0);
        continuation_->finish();
    }
    continuation_.reset();
    // Drops only this reference; a consumer holding the shared pointer keeps the stream.
    streamStorage_.reset();
    isActive_ = false;
}

void ProgressEmitter::failSession(std::exception_ptr error) {
    std::lock_guard guard(mutex_);
    if (continuation_) {
        continuation_->finish(std::move(error));
    }
    continuation_.reset();
    streamStorage_.reset();
    isActive_ = false;
}

} // namespace sonqua
