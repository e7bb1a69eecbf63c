// The asynchronous side of the capture drain: the drain thread, its passes over the ring, and the
// owner operations that start, stop and fail it.
#include <chrono>
#include <stdexcept>
#include <variant>

#include "Audio/Capture/CaptureDrain.h"

#include "Audio/Capture/AudioChunk.h"

namespace tamsel {
namespace {

// The pause before each regular pass; the final pass after a stop request does not wait for it.
constexpr auto passInterval = std::chrono::milliseconds(10);

// The consumer went away: the drain thread ends without finishing anything more.
struct StreamAbandoned {};

// Turns an arithmetic result that has no value into an invalidClock error, so callers never go on
// with a missing position.
template <class Result> std::uint64_t checked(std::optional<Result> value) {
    if (!value) {
        throw CaptureStreamError::invalidClock();
    }
    return *value;
}

// Adds frame counts or host times and throws invalidClock where plain unsigned addition would wrap
// round to a small, plausible value.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        throw CaptureStreamError::invalidClock();
    }
    return sum;
}

} // namespace

// Works once per object: started_ is never reset, so a call after stop() throws as well.
AudioEventStream CaptureDrain::start() {
    std::lock_guard lock(ownerMutex_);
    if (started_) {
        throw std::logic_error("a capture drain is started once");
    }
    started_ = true;
    auto [stream, continuation] =
        AudioEventStream::makeStream(platform::BufferingPolicy::bufferingOldest(streamLimit));
    // The thread is assigned under ownerMutex_, so stop() and fail() see either no thread or the
    // complete one. The lambda keeps its own continuation but a bare this, so the drain must
    // outlive the thread.
    drainThread_ =
        std::jthread([this, continuation](std::stop_token stop) { runDrainThread(stop, continuation); });
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(stream);
}

// Returns after the final pass has run and the thread has ended. With no thread to take, before
// start() or on a repeated call, it does nothing.
void CaptureDrain::stop() {
    std::jthread thread;
    {
        std::lock_guard lock(ownerMutex_);
        // The thread is moved out so that the join happens without ownerMutex_; otherwise a fail()
        // arriving meanwhile would block until the last pass was over.
        thread = std::move(drainThread_);
    }
    if (!thread.joinable()) {
        return;
    }
    thread.request_stop();
    thread.join();
}

// Records the error and asks the thread to stop without joining it. Only the first error is kept.
void CaptureDrain::fail(std::exception_ptr error) {
    {
        // The error is stored before the stop request, so the thread finds it when it reads
        // failure_ after its final pass.
        std::lock_guard lock(failureMutex_);
        if (!failure_) {
            failure_ = std::move(error);
        }
    }
    std::lock_guard lock(ownerMutex_);
    if (drainThread_.joinable()) {
        drainThread_.request_stop();
    }
}

// Body of the drain thread. An error thrown by a pass ends the stream at once and takes precedence
// over one recorded by fail(), which is looked at only after the final pass has succeeded.
void CaptureDrain::runDrainThread(std::stop_token stop, const Continuation& continuation) {
    try {
        while (!stop.stop_requested() && clock_->sleepFor(passInterval, stop)) {
            drain(false, continuation);
        }
        // Stopped: deliver what is left, complete the current run, then end the stream.
        drain(true, continuation);
    } catch (const StreamAbandoned&) {
        return;
    } catch (...) {
        finishStream(continuation, std::current_exception());
        return;
    }
    std::exception_ptr failure;
    {
        std::lock_guard lock(failureMutex_);
        failure = failure_;
    }
    finishStream(continuation, failure);
}

void CaptureDrain::finishStream(const Continuation& continuation, std::exception_ptr error) {
    if (error) {
        continuation.finish(std::move(error));
    } else {
        continuation.finish();
    }
}

// One pass: alternates between due markers and samples until the ring yields neither. With final
// set, the current run is also completed, including its last partial chunk.
void CaptureDrain::drain(bool final, const Continuation& continuation) {
    RingBuffer& ring = *ring_;
    const auto takeMarker = [&] {
        auto marker = ring.takeDueMarker();
        if (!marker) {
            return false;
        }
        // The old run must be flushed before the marker is handled, because startRun() replaces
        // the run and resampler that its pending samples belong to. A run that accepted nothing
        // has nothing to flush.
        if (consumer_.run && consumer_.run->acceptedFrames != 0) {
            emitPending(true, continuation);
        }
        handleMarker(marker->marker, continuation);
        return true;
    };
    while (true) {
        if (takeMarker()) {
            continue;
        }
        const std::int64_t count = ring.read(consumer_.readBuffer.get(), ring.capacity());
        if (count > 0) {
            Run& run = currentRun();
            // Counted before emitPending(), which derives from this total how much output the run
            // may deliver.
            run.acceptedFrames = add(run.acceptedFrames, static_cast<std::uint64_t>(count));
            consumer_.resampler->process(
                std::span<const float>(consumer_.readBuffer.get(), static_cast<std::size_t>(count)),
                consumer_.pending);
            emitPending(false, continuation);
            continue;
        }
        // A marker may have become due while nothing was read.
        if (takeMarker()) {
            continue;
        }
        break;
    }
    // Both flags are acted on only after the ring is emptied and the run flushed, so audio
    // captured before the failure still reaches the consumer. If both are set, the overflow is the
    // one reported.
    const bool overflowed = ring.overflowed();
    const bool clockFailed = clockFailed_.load(std::memory_order_acquire);
    if (final || overflowed || clockFailed) {
        if (consumer_.run && consumer_.run->acceptedFrames != 0) {
            emitPending(true, continuation);
        }
    }
    if (overflowed) {
        throw CaptureStreamError::metadataOverflow();
    }
    if (clockFailed) {
        throw CaptureStreamError::invalidClock();
    }
}

// A run marker simply starts a new run at offset 0. A loss marker reports the gap and then starts
// a run that continues behind it.
void CaptureDrain::handleMarker(const RingBuffer::Marker& marker, const Continuation& continuation) {
    // The distance from the current run's start must stay representable on one timeline.
    const auto checkDistance = [&](std::uint64_t continuousHostTime) {
        if (consumer_.run && continuousHostTime > consumer_.run->continuousHostTime) {
            AudioChunk::framePosition(continuousHostTime, consumer_.run->continuousHostTime);
        }
    };
    if (const auto* run = std::get_if<RingBuffer::RunMarker>(&marker)) {
        checkDistance(run->continuousHostTime);
        startRun(run->hostTime, run->continuousHostTime, 0);
        return;
    }
    const RingBuffer::LossMarker loss = withAdjacentLosses(std::get<RingBuffer::LossMarker>(marker));
    const std::uint64_t lost = static_cast<std::uint64_t>(loss.frames);
    const std::uint64_t end = add(loss.source.frame, lost);
    if (!consumer_.run || sourceRate_ == 0) {
        throw CaptureStreamError::invalidClock();
    }
    // Both ends are converted as absolute positions and then subtracted, so rounding does not add
    // up over successive losses. At 48000 Hz, a loss of 480 frames at frame 4800 spans output 1600
    // to 1760, so 160 frames are missing.
    const std::uint64_t startOut = toOutputFrames(loss.source.frame);
    const std::uint64_t endOut = toOutputFrames(end);
    if (endOut < startOut ||
        endOut - startOut > static_cast<std::uint64_t>(AudioChunk::maximumFramePosition)) {
        throw CaptureStreamError::invalidClock();
    }
    // Must come before startRun(): the empty chunk that stands for the gap is placed at the end of
    // what the old run delivered.
    yieldChunk({}, static_cast<std::int64_t>(endOut - startOut), loss.frames, continuation);
    yield(AudioEvent::dropped(loss.frames), continuation);

    // Capture goes on right where the loss ends, on the same continuous-clock timeline.
    const std::uint64_t hostTime = add(loss.source.hostTime, AudioChunk::hostTicks(end, sourceRate_));
    checkDistance(loss.source.continuousHostTime);
    startRun(hostTime, loss.source.continuousHostTime, end);
}

RingBuffer::LossMarker CaptureDrain::withAdjacentLosses(RingBuffer::LossMarker loss) {
    // A stalled drain finds one loss per buffer that did not fit, all at one place in the ring. They
    // become one record, so that a stall of any length costs two events instead of filling the stream.
    const auto lossAt = [](const RingBuffer::Marker& marker) {
        const auto* found = std::get_if<RingBuffer::LossMarker>(&marker);
        if (found && found->frames < 0) {
            throw std::logic_error("negative loss in the capture ring");
        }
        return found;
    };
    // Called only for its check that the first loss is not negative; the loop does the same for
    // each following one.
    lossAt(loss);
    while (const auto pending = ring_->pendingMarker()) {
        const RingBuffer::LossMarker* next = lossAt(pending->marker);
        // A loss is merged only if it shares the clock origin and begins exactly where the
        // previous one ends: 480 frames at 1000 and 480 at 1480 become 960 at 1000. Taking the
        // marker is the last condition, so one that does not match stays in the ring for drain().
        if (!next || next->source.hostTime != loss.source.hostTime ||
            next->source.continuousHostTime != loss.source.continuousHostTime ||
            next->source.frame != add(loss.source.frame, static_cast<std::uint64_t>(loss.frames)) ||
            !ring_->takeDueMarker()) {
            break;
        }
        if (__builtin_add_overflow(loss.frames, next->frames, &loss.frames)) {
            throw CaptureStreamError::invalidClock();
        }
    }
    return loss;
}

// Does not touch the pending samples: it relies on the final emitPending() having cleared them, or
// on the old run having accepted none. The new resampler carries no filter history across the
// break.
void CaptureDrain::startRun(std::uint64_t hostTime, std::uint64_t continuousHostTime,
                            std::uint64_t sourceFrameOffset) {
    const std::uint64_t id = takeRunID();
    // Built before the state changes, so if the constructor throws, the previous run and resampler
    // stay paired.
    auto resampler = std::make_unique<Resampler>(sourceSampleRate_);
    consumer_.run = Run{id, hostTime, continuousHostTime, sourceFrameOffset, 0, 0};
    consumer_.resampler = std::move(resampler);
}

std::uint64_t CaptureDrain::toOutputFrames(std::uint64_t sourceFrames) const {
    return checked(AudioChunk::scale(sourceFrames, AudioChunk::wholeSampleRate, sourceRate_));
}

// Samples that arrive before any run marker have no time to be placed at, so they fail as
// invalidClock.
CaptureDrain::Run& CaptureDrain::currentRun() {
    if (!consumer_.run) {
        throw CaptureStreamError::invalidClock();
    }
    return *consumer_.run;
}

// Delivers converted samples in chunks of chunkFrames. The run's length comes from its source
// frame count, not from how much the converter happened to produce.
void CaptureDrain::emitPending(bool final, const Continuation& continuation) {
    Run& run = currentRun();
    std::vector<float>& pending = consumer_.pending;
    std::size_t& offset = consumer_.pendingOffset;

    // The exact number of 16 kHz samples that the run's accepted source frames span.
    const std::uint64_t endOut = toOutputFrames(add(run.sourceFrameOffset, run.acceptedFrames));
    const std::uint64_t startOut = toOutputFrames(run.sourceFrameOffset);
    if (endOut < startOut) {
        throw CaptureStreamError::invalidClock();
    }
    const std::uint64_t expected = endOut - startOut;
    // Past this check deliveredFrames is at most expected, so the unsigned subtractions below
    // cannot wrap.
    if (expected > static_cast<std::uint64_t>(AudioChunk::maximumFramePosition) ||
        expected < run.deliveredFrames) {
        throw CaptureStreamError::invalidClock();
    }

    if (final) {
        const std::vector<float> tail = consumer_.resampler->finish(static_cast<std::int64_t>(expected));
        pending.insert(pending.end(), tail.begin(), tail.end());
    }
    const auto chunk = static_cast<std::size_t>(chunkFrames);
    // Both limits matter: the converter may lag behind the accepted input, or produce more than
    // the input spans.
    while (pending.size() - offset >= chunk && expected - run.deliveredFrames >= chunk) {
        yieldChunk(std::vector<float>(pending.begin() + static_cast<std::ptrdiff_t>(offset),
                                      pending.begin() + static_cast<std::ptrdiff_t>(offset + chunk)),
                   0, 0, continuation);
        run.deliveredFrames += chunk;
        offset += chunk;
    }
    if (!final) {
        // Compact only once more than a chunk's worth has been delivered from the front.
        if (offset > chunk) {
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(offset));
            offset = 0;
        }
        return;
    }
    const std::uint64_t remaining = expected - run.deliveredFrames;
    // The loop left less than one full chunk on at least one side, so past this check the
    // remainder is a short last chunk. With 1700 expected, 1600 delivered and 110 pending, 100 go
    // out and 10 are discarded.
    if (pending.size() - offset < remaining) {
        throw CaptureStreamError::invalidClock();
    }
    if (remaining > 0) {
        const auto first = pending.begin() + static_cast<std::ptrdiff_t>(offset);
        yieldChunk(std::vector<float>(first, first + static_cast<std::ptrdiff_t>(remaining)), 0, 0,
                   continuation);
        run.deliveredFrames += remaining;
    }
    // Converter output beyond the run's exact length is discarded.
    pending.clear();
    offset = 0;
}

// Stamps a chunk with its place in the current run. Callers raise deliveredFrames only afterwards,
// so it still marks the chunk's start here.
void CaptureDrain::yieldChunk(std::vector<float> samples, std::int64_t missingFrames,
                              std::int64_t droppedSourceFrames, const Continuation& continuation) {
    const Run& run = currentRun();
    const std::uint64_t frameOffset = add(run.deliveredFrames, toOutputFrames(run.sourceFrameOffset));
    if (frameOffset > static_cast<std::uint64_t>(AudioChunk::maximumFramePosition)) {
        throw CaptureStreamError::invalidClock();
    }
    // Only the run's own delivered frames are added, since run.hostTime already includes the
    // source offset; frameOffset adds that offset because continuousHostTime does not.
    const std::uint64_t hostTime =
        add(run.hostTime, AudioChunk::hostTicks(run.deliveredFrames, AudioChunk::wholeSampleRate));
    AudioChunk chunk{
        std::move(samples), hostTime,
        AudioChunk::CaptureRun{run.id, run.continuousHostTime, static_cast<std::int64_t>(frameOffset)},
        missingFrames, droppedSourceFrames};
    yield(AudioEvent::chunk(std::move(chunk)), continuation);
}

// A dropped event would leave an unmarked hole, so it ends the delivery with an error. A
// terminated stream unwinds the thread through StreamAbandoned.
void CaptureDrain::yield(AudioEvent event, const Continuation& continuation) {
    const auto result = continuation.yield(std::move(event));
    if (std::holds_alternative<platform::YieldDropped<AudioEvent>>(result)) {
        throw CaptureStreamError::bufferOverflow();
    }
    if (std::holds_alternative<platform::YieldTerminated>(result)) {
        throw StreamAbandoned{};
    }
}

} // namespace tamsel
