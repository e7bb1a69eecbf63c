#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Capture/CaptureStreamError.h"
#include "Audio/Capture/Resampler.h"
#include "Audio/Capture/RingBuffer.h"
#include "Platform/Concurrency/Clock.h"

namespace tamsel {

// The bridge from a realtime audio callback to asynchronous consumers, and the one place where
// captured audio gets its timing. The realtime side mixes each buffer to mono, decides whether it
// continues the capture run, starts a new one or is refused, and writes it with run and loss markers
// into a lock-free ring. A drain thread wakes every 10 ms, resamples each run to 16 kHz, cuts it into
// chunks of 1,600 samples stamped with their run and position, turns losses into loss records and
// yields it all into a stream that keeps the oldest 64 unread events.
//
// Contract for sources: construct with the nominal rate of the buffers; start(); call one ingest per
// realtime buffer from one thread at a time, with the host time of its first frame and no clock (the
// drain reads it); to end, stop the callbacks and then stop() (after fail() to end with an error).
// Ingests never block, allocate, lock or fail: trouble reaches the consumer only through the stream.
class CaptureDrain {
public:
    // One continuous-clock reading bracketed by two host-clock readings.
    struct CaptureClock {
        std::uint64_t absoluteBefore = 0;
        std::uint64_t continuousTime = 0;
        std::uint64_t absoluteAfter = 0;

        // A bracket from readings the caller took; no `absoluteAfter` means a bracket of width 0.
        CaptureClock(std::uint64_t absoluteTime, std::uint64_t continuousTime,
                     std::optional<std::uint64_t> absoluteAfter = std::nullopt);

        // The narrowest valid bracket of three taken in a row (the earlier on equal widths, the first
        // when none is valid). Any thread; realtime-safe.
        static CaptureClock now();

        // The bracket's midpoint, or absoluteBefore when the bracket is inverted.
        std::uint64_t absoluteTime() const;

        bool operator==(const CaptureClock&) const = default;
    };

    // The consumer's record of the run being delivered.
    struct Run {
        std::uint64_t id = 0;
        std::uint64_t hostTime = 0;           // host time of this run's first source frame
        std::uint64_t continuousHostTime = 0; // start of the producer run it belongs to
        std::uint64_t sourceFrameOffset = 0;  // source frames from that start to this run's first frame
        std::uint64_t acceptedFrames = 0;     // source frames read from the ring
        std::uint64_t deliveredFrames = 0;    // 16 kHz samples yielded
    };

    static constexpr std::int64_t chunkFrames = 1600;
    static constexpr std::size_t streamLimit = 64;

    // Run ids of the whole process, drains and fixture sources alike; the first id is 1.
    static inline std::atomic<std::uint64_t> runIDs{1};
    // Takes the next run id; throws invalidClock once the counter has wrapped.
    static std::uint64_t takeRunID();

    // Throws std::invalid_argument unless 0 < capacitySeconds ≤ 60. A rate that is not a positive whole
    // number up to 768,000 gives a drain that refuses all audio and whose stream ends with invalidClock.
    CaptureDrain(double sourceSampleRate, double capacitySeconds,
                 std::shared_ptr<platform::Clock> clock = platform::SystemClock::shared());
    // Stops a drain thread that still runs (final pass included).
    ~CaptureDrain();
    CaptureDrain(const CaptureDrain&) = delete;
    CaptureDrain& operator=(const CaptureDrain&) = delete;

    double sourceSampleRate() const { return sourceSampleRate_; }

    // Owner operations, from the owner's own context, never from the realtime thread.

    // Returns the event stream and starts the drain thread. Audio ingested before waits in the ring.
    // Each drain starts once; a second start throws std::logic_error.
    AudioEventStream start();
    // Ends the drain thread after it has delivered everything in the ring, completed the current run
    // and finished the stream. Returns at once when the drain was never started.
    void stop();
    // Records `error` unless one is recorded already, and ends the drain thread, which then finishes the
    // stream with the recorded error once the remaining audio is delivered. Follow with stop().
    void fail(std::exception_ptr error);

    // Realtime operations: one producer thread at a time.

    // `frames` × `channels` interleaved samples.
    void ingestInterleaved(const float* samples, std::int64_t frames, std::int64_t channels,
                           std::uint64_t hostTime, std::optional<CaptureClock> clock = std::nullopt,
                           bool startsNewRun = false) noexcept;
    // `channelCount` pointers, each to `frames` samples.
    void ingestPlanar(const float* const* channels, std::int64_t channelCount, std::int64_t frames,
                      std::uint64_t hostTime, std::optional<CaptureClock> clock = std::nullopt,
                      bool startsNewRun = false) noexcept;

private:
    using Continuation = AudioEventStream::Continuation;

    // Producer side.
    template <class Mix>
    void ingest(std::int64_t frames, std::uint64_t hostTime, std::optional<CaptureClock> clock,
                bool startsNewRun, Mix mix) noexcept;
    bool beginCallback(std::uint64_t frames, std::uint64_t hostTime, const CaptureClock& clock,
                       bool startsNewRun) noexcept;
    bool refuse() noexcept;
    bool startProducerRun(std::uint64_t hostTime, std::uint64_t continuousStart) noexcept;
    std::optional<std::uint64_t> sourceTicks(std::uint64_t frames) const noexcept;

    // Drain thread.
    void runDrainThread(std::stop_token stop, const Continuation& continuation);
    void finishStream(const Continuation& continuation, std::exception_ptr error);
    void drain(bool final, const Continuation& continuation);
    void handleMarker(const RingBuffer::Marker& marker, const Continuation& continuation);
    // `loss` extended by the losses that follow it in the ring without a sample or another marker
    // between them, taken out of the ring.
    RingBuffer::LossMarker withAdjacentLosses(RingBuffer::LossMarker loss);
    void startRun(std::uint64_t hostTime, std::uint64_t continuousHostTime, std::uint64_t sourceFrameOffset);
    void emitPending(bool final, const Continuation& continuation);
    void yieldChunk(std::vector<float> samples, std::int64_t missingFrames, std::int64_t droppedSourceFrames,
                    const Continuation& continuation);
    void yield(AudioEvent event, const Continuation& continuation);
    std::uint64_t toOutputFrames(std::uint64_t sourceFrames) const;
    Run& currentRun();

    const double sourceSampleRate_;
    std::uint64_t sourceRate_ = 16000;
    std::uint64_t sourceTickNumerator_ = 0;
    std::uint64_t sourceTickDenominator_ = 0;
    std::uint64_t maximumClockBracket_ = 0;
    std::uint64_t absenceThreshold_ = 0;
    const std::shared_ptr<platform::Clock> clock_;
    std::unique_ptr<RingBuffer> ring_;
    std::atomic<bool> clockFailed_{false};

    // Touched by the producer alone.
    struct Producer {
        std::unique_ptr<float[]> scratch;
        std::optional<std::uint64_t> sourceHostTime;
        std::uint64_t sourceContinuousHostTime = 0;
        std::uint64_t sourceFrames = 0;
        std::uint64_t epochOffset = 0;
        std::uint64_t epochLowerOffset = 0;
        std::uint64_t epochUpperOffset = 0;
        std::uint64_t lastCallbackTime = 0;
        std::uint64_t lastCallbackFrames = 0;
    } producer_;

    // Touched by the drain thread alone.
    struct Consumer {
        std::unique_ptr<Resampler> resampler;
        std::unique_ptr<float[]> readBuffer;
        std::optional<Run> run;
        std::vector<float> pending;
        std::size_t pendingOffset = 0;
    } consumer_;

    // Owner side. The drain thread holds the stream's producer side for as long as it runs.
    std::mutex ownerMutex_;
    std::jthread drainThread_;
    bool started_ = false;
    std::mutex failureMutex_;
    std::exception_ptr failure_;
};

} // namespace tamsel
