/*
 * Turns audio buffers from a realtime callback into a stream of timed 16 kHz chunks. An ingest
 * call checks the clock readings, marks a new run in the ring when the timing demands one, and
 * writes the mono samples behind that marker. The drain thread empties the ring in passes,
 * completes the current run before it acts on a marker, and derives positions from frame counts,
 * not from the amount of resampler output. The two sides share the ring and clockFailed_, while
 * producer_ and consumer_ belong to one side each. Trouble in the producer latches clockFailed_,
 * which the drain turns into the stream's error.
 */
#include "Audio/Capture/CaptureDrain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <variant>

#include "Audio/Capture/AudioChunk.h"
#include "Audio/Capture/Downmix.h"
#include "Platform/Foundation/HostClock.h"

namespace tamsel {
namespace {

constexpr std::uint64_t maximumSourceRate = 768000;
// The scratch buffer holds this many frames, so a longer callback is mixed and written in slices:
// 10,000 frames go as 4,096, 4,096 and 1,808.
constexpr std::int64_t sliceFrames = 4096;
constexpr std::size_t pendingReserve = 3200;
// Below this limit four times a duration still fits in 64 bits, which beginCallback relies on for
// its threshold.
constexpr std::uint64_t ticksOfOneFrameLimit = std::uint64_t{1} << 62;

// Turns the exception from hostTicks into 0, which the constructor treats as an unusable clock.
std::uint64_t ticksOrZero(std::uint64_t frames) {
    try {
        return AudioChunk::hostTicks(frames, AudioChunk::wholeSampleRate);
    } catch (const CaptureStreamError&) {
        return 0;
    }
}

struct Reading {
    CaptureDrain::CaptureClock clock;
    bool valid() const {
        return clock.continuousTime >= clock.absoluteBefore && clock.absoluteAfter >= clock.absoluteBefore;
    }
    // Meaningful for a valid reading alone; on an inverted bracket the subtraction wraps to a huge
    // width.
    std::uint64_t width() const { return clock.absoluteAfter - clock.absoluteBefore; }
};

Reading readClocks() {
    // The order matters: the continuous reading has to fall between the two host readings for them
    // to bound the moment it was taken.
    const std::uint64_t before = platform::HostClock::absoluteNanoseconds();
    const std::uint64_t continuous = platform::HostClock::continuousNanoseconds();
    const std::uint64_t after = platform::HostClock::absoluteNanoseconds();
    return {CaptureDrain::CaptureClock(before, continuous, after)};
}

// The newer reading replaces the winner when it is valid and narrower, or when the winner is invalid.
const Reading& narrower(const Reading& winner, const Reading& newer) {
    // The winner's width is consulted only when the winner is valid. Widths of 40, 25 and 25
    // select the second reading, since an equal width does not replace it.
    if (newer.valid() && (!winner.valid() || newer.width() < winner.width())) {
        return newer;
    }
    return winner;
}

constexpr auto passInterval = std::chrono::milliseconds(10);

// The consumer went away: the drain thread ends without finishing anything more.
struct StreamAbandoned {};

// For the drain thread, where a throw ends the stream. The noexcept producer functions test their
// optionals themselves and call refuse instead.
template <class Result> std::uint64_t checked(std::optional<Result> value) {
    if (!value) {
        throw CaptureStreamError::invalidClock();
    }
    return *value;
}

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        throw CaptureStreamError::invalidClock();
    }
    return sum;
}

} // namespace

CaptureDrain::CaptureClock::CaptureClock(std::uint64_t absoluteTime, std::uint64_t continuous,
                                         std::optional<std::uint64_t> after)
    : absoluteBefore(absoluteTime), continuousTime(continuous), absoluteAfter(after.value_or(absoluteTime)) {}

CaptureDrain::CaptureClock CaptureDrain::CaptureClock::now() {
    const Reading first = readClocks();
    const Reading second = readClocks();
    const Reading third = readClocks();
    return narrower(narrower(first, second), third).clock;
}

std::uint64_t CaptureDrain::CaptureClock::absoluteTime() const {
    if (absoluteAfter < absoluteBefore) {
        return absoluteBefore;
    }
    // Adding half the width cannot overflow, as the sum of both readings could: 100 and 110 give
    // 105.
    return absoluteBefore + (absoluteAfter - absoluteBefore) / 2;
}

std::uint64_t CaptureDrain::takeRunID() {
    // Relaxed order is enough, because callers need a distinct number and no other data is
    // published through the counter.
    const std::uint64_t id = runIDs.fetch_add(1, std::memory_order_relaxed);
    // The counter wrapped: the id would be 0 or the largest value.
    if (id + 1 < 2) {
        throw CaptureStreamError::invalidClock();
    }
    return id;
}

CaptureDrain::CaptureDrain(double sourceSampleRate, double capacitySeconds,
                           std::shared_ptr<platform::Clock> clock)
    : sourceSampleRate_(sourceSampleRate), clock_(std::move(clock)) {
    if (!(capacitySeconds > 0) || !std::isfinite(capacitySeconds) || capacitySeconds > 60) {
        throw std::invalid_argument("capture drain capacity must be more than 0 and at most 60 seconds");
    }
    if (!clock_) {
        throw std::invalid_argument("capture drain needs a clock");
    }
    const bool usableRate = sourceSampleRate > 0 && std::isfinite(sourceSampleRate) &&
                            sourceSampleRate <= static_cast<double>(maximumSourceRate) &&
                            std::floor(sourceSampleRate) == sourceSampleRate;
    // An unusable rate still gets a ring and a resampler, built for 16,000 Hz; clockFailed_, set
    // below, keeps audio out of them.
    sourceRate_ = usableRate ? static_cast<std::uint64_t>(sourceSampleRate) : AudioChunk::wholeSampleRate;

    const HostTimebase timebase = HostTimebase::host();
    // The ticks of n source frames are n × numerator ÷ denominator. At 48,000 Hz with a 1/1
    // timebase, 480 frames last 480 × 10^9 ÷ 48,000 = 10,000,000 ticks.
    sourceTickNumerator_ = std::uint64_t{timebase.denominator} * 1'000'000'000;
    sourceTickDenominator_ = sourceRate_ * timebase.numerator;
    // One 16 kHz frame is the widest clock bracket that may fix a new epoch: 62,500 ticks with a
    // 1/1 timebase.
    maximumClockBracket_ = ticksOrZero(1);
    // 4,000 frames at 16 kHz are 250 ms, the lower limit of the pause that beginCallback treats as
    // an absence.
    absenceThreshold_ = ticksOrZero(4000);

    const auto requested =
        static_cast<std::int64_t>(std::ceil(capacitySeconds * static_cast<double>(sourceRate_)));
    ring_ =
        std::make_unique<RingBuffer>(std::max<std::int64_t>(1, requested), RingBuffer::defaultMarkerCapacity);
    // startRun replaces this resampler before samples are processed, since drain needs a current
    // run first.
    consumer_.resampler = std::make_unique<Resampler>(static_cast<double>(sourceRate_));
    producer_.scratch = std::make_unique_for_overwrite<float[]>(sliceFrames);
    consumer_.readBuffer =
        std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(ring_->capacity()));
    consumer_.pending.reserve(pendingReserve);

    if (!usableRate || maximumClockBracket_ == 0) {
        clockFailed_.store(true, std::memory_order_release);
    }
}

CaptureDrain::~CaptureDrain() {
    // The drain thread uses this object's members, so it must be joined before they are destroyed.
    stop();
}

void CaptureDrain::ingestInterleaved(const float* samples, std::int64_t frames, std::int64_t channels,
                                     std::uint64_t hostTime, std::optional<CaptureClock> clock,
                                     bool startsNewRun) noexcept {
    std::int64_t total = 0;
    // The product is not used further; the check keeps offset × channels in the lambda within
    // range.
    if (frames < 1 || channels < 1 || __builtin_mul_overflow(frames, channels, &total)) {
        return;
    }
    ingest(frames, hostTime, clock, startsNewRun, [&](std::int64_t offset, std::int64_t count, float* mono) {
        downmixInterleaved(samples + offset * channels, count, channels, mono);
    });
}

void CaptureDrain::ingestPlanar(const float* const* channels, std::int64_t channelCount, std::int64_t frames,
                                std::uint64_t hostTime, std::optional<CaptureClock> clock,
                                bool startsNewRun) noexcept {
    if (frames < 1 || channelCount < 1) {
        return;
    }
    ingest(frames, hostTime, clock, startsNewRun, [&](std::int64_t offset, std::int64_t count, float* mono) {
        downmixPlanar(channels, channelCount, offset, count, mono);
    });
}

template <class Mix>
void CaptureDrain::ingest(std::int64_t frames, std::uint64_t hostTime, std::optional<CaptureClock> clock,
                          bool startsNewRun, Mix mix) noexcept {
    const CaptureClock bracket = clock ? *clock : CaptureClock::now();
    // Must come before the writes: it marks a new run ahead of that run's first samples and sets
    // sourceHostTime, which is dereferenced below.
    if (!beginCallback(static_cast<std::uint64_t>(frames), hostTime, bracket, startsNewRun)) {
        return;
    }
    float* scratch = producer_.scratch.get();
    for (std::int64_t offset = 0; offset < frames; offset += sliceFrames) {
        const std::int64_t count = std::min(sliceFrames, frames - offset);
        mix(offset, count, scratch);
        // What does not fit is recorded by the ring as a loss at this position.
        ring_->write(scratch, count,
                     RingBuffer::SourcePosition{*producer_.sourceHostTime, producer_.sourceContinuousHostTime,
                                                producer_.sourceFrames + static_cast<std::uint64_t>(offset)});
    }
    // Every frame counts, stored or not, so the run's timing stays exact across a loss.
    producer_.sourceFrames += static_cast<std::uint64_t>(frames);
}

// Refusal is permanent: beginCallback tests the flag first, so later buffers are refused too, and
// the drain ends the stream with an error. The release store pairs with the acquire load in drain.
bool CaptureDrain::refuse() noexcept {
    clockFailed_.store(true, std::memory_order_release);
    return false;
}

std::optional<std::uint64_t> CaptureDrain::sourceTicks(std::uint64_t frames) const noexcept {
    return AudioChunk::scale(frames, sourceTickNumerator_, sourceTickDenominator_);
}

bool CaptureDrain::startProducerRun(std::uint64_t hostTime, std::uint64_t continuousStart) noexcept {
    // The marker goes in before the producer's state changes, so a failed mark leaves the old
    // run's state as it was.
    if (!ring_->mark(RingBuffer::RunMarker{hostTime, continuousStart})) {
        return refuse();
    }
    producer_.sourceHostTime = hostTime;
    producer_.sourceContinuousHostTime = continuousStart;
    producer_.sourceFrames = 0;
    return true;
}

bool CaptureDrain::beginCallback(std::uint64_t frames, std::uint64_t hostTime, const CaptureClock& clock,
                                 bool startsNewRun) noexcept {
    Producer& p = producer_;
    // Inverted brackets have to be turned away first, because the epoch arithmetic below subtracts
    // these readings.
    if (clockFailed_.load(std::memory_order_relaxed) || ring_->overflowed() ||
        clock.absoluteAfter < clock.absoluteBefore || clock.continuousTime < clock.absoluteBefore) {
        return refuse();
    }

    // The epoch (continuous clock minus host clock) lies within [lower, upper]; it changed, because the
    // system slept, when that range no longer overlaps the stored one.
    const std::uint64_t lower =
        clock.continuousTime >= clock.absoluteAfter ? clock.continuousTime - clock.absoluteAfter : 0;
    // Readings of 100, 1,105 and 110 give the range 995 to 1,005. A later range of 1,003 to 1,012
    // overlaps it and keeps the epoch; 1,010 to 1,020 does not.
    const std::uint64_t upper = clock.continuousTime - clock.absoluteBefore;
    const bool epochChanged = upper < p.epochLowerOffset || lower > p.epochUpperOffset;

    enum class Decision { newEpoch, sameEpoch, continueRun } decision = Decision::continueRun;
    if (!p.sourceHostTime) {
        decision = Decision::newEpoch;
    } else {
        // Leads to the host time at which this buffer should begin if it directly follows the
        // run's earlier frames.
        const auto expectedTicks = sourceTicks(p.sourceFrames);
        const auto lastTicks = sourceTicks(p.lastCallbackFrames);
        std::uint64_t expected = 0;
        if (!expectedTicks || !lastTicks ||
            __builtin_add_overflow(*p.sourceHostTime, *expectedTicks, &expected) ||
            *lastTicks >= ticksOfOneFrameLimit) {
            return refuse();
        }
        // Four buffers of the last size, but no less than 250 ms. At 48,000 Hz, 4,800 frames last
        // 100 ms and give 400 ms, while 480 frames give 250 ms.
        const std::uint64_t threshold = std::max(absenceThreshold_, 4 * *lastTicks);
        const std::uint64_t elapsed =
            clock.continuousTime > p.lastCallbackTime ? clock.continuousTime - p.lastCallbackTime : 0;
        // A buffer stamped earlier than expected counts as no gap, so by itself it starts no run.
        const std::uint64_t gap = hostTime > expected ? hostTime - expected : 0;
        // A changed epoch wins over a forced new run, because the stored offset no longer holds
        // and has to be measured again.
        if (epochChanged) {
            decision = Decision::newEpoch;
        } else if (startsNewRun || (elapsed > threshold && gap > threshold)) {
            // Forced, or the callbacks paused and the audio's own time jumped too.
            decision = Decision::sameEpoch;
        }
    }

    if (decision == Decision::newEpoch) {
        // The offset is taken from the middle of the range, so the bracket's width limits its
        // error; anything wider than one 16 kHz frame is refused.
        if (clock.absoluteAfter - clock.absoluteBefore > maximumClockBracket_) {
            return refuse();
        }
        // The range 995 to 1,005 gives 1,000, so a buffer at host time 90 starts its run at
        // continuous time 1,090.
        const std::uint64_t offset = lower + (upper - lower) / 2;
        std::uint64_t start = 0;
        if (__builtin_add_overflow(hostTime, offset, &start) || !startProducerRun(hostTime, start)) {
            return refuse();
        }
        p.epochOffset = offset;
        p.epochLowerOffset = lower;
        p.epochUpperOffset = upper;
    } else if (decision == Decision::sameEpoch) {
        // The stored offset still holds, so it is reused whatever the width of this bracket, and
        // the new run shares the epoch of the one before.
        std::uint64_t start = 0;
        if (__builtin_add_overflow(hostTime, p.epochOffset, &start) || !startProducerRun(hostTime, start)) {
            return refuse();
        }
    }

    // Checked after a possible restart, which sets sourceFrames to 0. ingest later adds the same
    // frames without a check of its own.
    std::uint64_t total = 0;
    if (__builtin_add_overflow(p.sourceFrames, frames, &total)) {
        return refuse();
    }
    p.lastCallbackTime = clock.continuousTime;
    p.lastCallbackFrames = frames;
    return true;
}

// ---- The drain thread, its passes over the ring, and starting, stopping and failing it ----

AudioEventStream CaptureDrain::start() {
    std::lock_guard lock(ownerMutex_);
    if (started_) {
        throw std::logic_error("a capture drain is started once");
    }
    started_ = true;
    // A consumer may fall 64 events behind; with full chunks of 100 ms that is 6.4 seconds of
    // audio.
    auto [stream, continuation] =
        AudioEventStream::makeStream(platform::BufferingPolicy::bufferingOldest(streamLimit));
    drainThread_ =
        std::jthread([this, continuation](std::stop_token stop) { runDrainThread(stop, continuation); });
    // A structured binding is not moved from implicitly on return, so the move has to be spelled
    // out.
    return std::move(stream);
}

void CaptureDrain::stop() {
    // The thread is moved out under the lock and joined after its release, so a concurrent fail()
    // does not wait for the final pass.
    std::jthread thread;
    {
        std::lock_guard lock(ownerMutex_);
        thread = std::move(drainThread_);
    }
    if (!thread.joinable()) {
        return;
    }
    thread.request_stop();
    thread.join();
}

void CaptureDrain::fail(std::exception_ptr error) {
    {
        // Recorded before the stop request, so that the drain thread finds the error when it
        // finishes the stream.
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
        // An error thrown while draining reaches the consumer in place of one recorded by fail(),
        // and what is still in the ring is not delivered.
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

void CaptureDrain::drain(bool final, const Continuation& continuation) {
    RingBuffer& ring = *ring_;
    const auto takeMarker = [&] {
        auto marker = ring.takeDueMarker();
        if (!marker) {
            return false;
        }
        // The current run is completed before the marker replaces it, because emitPending works
        // with that run's counts and resampler.
        if (consumer_.run && consumer_.run->acceptedFrames != 0) {
            emitPending(true, continuation);
        }
        handleMarker(marker->marker, continuation);
        return true;
    };
    // Markers are taken ahead of samples, so what a read returns is counted to the run that the
    // last marker started.
    while (true) {
        if (takeMarker()) {
            continue;
        }
        const std::int64_t count = ring.read(consumer_.readBuffer.get(), ring.capacity());
        if (count > 0) {
            // Samples with no run before them throw here. The count has to grow before
            // emitPending, which derives the run's length from it.
            Run& run = currentRun();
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
    const bool overflowed = ring.overflowed();
    const bool clockFailed = clockFailed_.load(std::memory_order_acquire);
    // Audio already read from the ring is delivered before an error is thrown.
    if (final || overflowed || clockFailed) {
        if (consumer_.run && consumer_.run->acceptedFrames != 0) {
            emitPending(true, continuation);
        }
    }
    // A callback that finds the ring overflowed also sets clockFailed_, so the overflow is tested
    // first and reported as its own error.
    if (overflowed) {
        throw CaptureStreamError::metadataOverflow();
    }
    if (clockFailed) {
        throw CaptureStreamError::invalidClock();
    }
}

void CaptureDrain::handleMarker(const RingBuffer::Marker& marker, const Continuation& continuation) {
    // The distance from the current run's start must stay representable on one timeline.
    const auto checkDistance = [&](std::uint64_t continuousHostTime) {
        // framePosition is called for the invalidClock it throws; its result is not used. A start
        // at or before the current one needs no check.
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
    // Both ends are converted and then subtracted, so rounding does not add up. At 48,000 Hz, 100
    // frames lost from frame 101 run from 33 to 67 and count as 34 missing frames, where 100 ÷ 3
    // alone would give 33.
    const std::uint64_t startOut = toOutputFrames(loss.source.frame);
    const std::uint64_t endOut = toOutputFrames(end);
    if (endOut < startOut ||
        endOut - startOut > static_cast<std::uint64_t>(AudioChunk::maximumFramePosition)) {
        throw CaptureStreamError::invalidClock();
    }
    // Must precede startRun: yieldChunk places the record right after what the current run
    // delivered, and startRun replaces that run.
    yieldChunk({}, static_cast<std::int64_t>(endOut - startOut), loss.frames, continuation);
    yield(AudioEvent::dropped(loss.frames), continuation);

    // Capture goes on right where the loss ends, on the same continuous-clock timeline.
    const std::uint64_t hostTime = add(loss.source.hostTime, AudioChunk::hostTicks(end, sourceRate_));
    checkDistance(loss.source.continuousHostTime);
    // The id and the resampler are new, but the continuous start stays and the offset covers all
    // source frames up to here, so positions go on counting from the producer run's start.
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
    lossAt(loss);
    while (const auto pending = ring_->pendingMarker()) {
        const RingBuffer::LossMarker* next = lossAt(pending->marker);
        // Losses must join exactly: 512 frames lost at frame 1,000 and 512 at 1,512 become 1,024
        // at 1,000. The take comes last, so a marker that does not match stays in the ring for
        // drain, and one that is not yet due ends the merge.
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

void CaptureDrain::startRun(std::uint64_t hostTime, std::uint64_t continuousHostTime,
                            std::uint64_t sourceFrameOffset) {
    const std::uint64_t id = takeRunID();
    // A fresh resampler carries nothing over from the audio before the break.
    auto resampler = std::make_unique<Resampler>(sourceSampleRate_);
    consumer_.run = Run{id, hostTime, continuousHostTime, sourceFrameOffset, 0, 0};
    consumer_.resampler = std::move(resampler);
}

std::uint64_t CaptureDrain::toOutputFrames(std::uint64_t sourceFrames) const {
    // Rounds down: at 48,000 Hz, 5,000 source frames become 1,666 output frames.
    return checked(AudioChunk::scale(sourceFrames, AudioChunk::wholeSampleRate, sourceRate_));
}

CaptureDrain::Run& CaptureDrain::currentRun() {
    if (!consumer_.run) {
        throw CaptureStreamError::invalidClock();
    }
    return *consumer_.run;
}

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
    // The second test also keeps the subtractions of deliveredFrames below from wrapping.
    if (expected > static_cast<std::uint64_t>(AudioChunk::maximumFramePosition) ||
        expected < run.deliveredFrames) {
        throw CaptureStreamError::invalidClock();
    }

    if (final) {
        const std::vector<float> tail = consumer_.resampler->finish(static_cast<std::int64_t>(expected));
        pending.insert(pending.end(), tail.begin(), tail.end());
    }
    const auto chunk = static_cast<std::size_t>(chunkFrames);
    // Samples beyond the exact length are held back even when the resampler has produced them.
    // With 5,000 accepted frames at 48,000 Hz from offset 0, one chunk of 1,600 goes out and the
    // final call yields the last 66.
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
    // Later positions count on the exact length, so a shortfall ends the stream instead of
    // yielding a short run.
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

void CaptureDrain::yieldChunk(std::vector<float> samples, std::int64_t missingFrames,
                              std::int64_t droppedSourceFrames, const Continuation& continuation) {
    const Run& run = currentRun();
    // The offset counts from the producer run's start, the host time below from this run's own
    // first frame. For a run at source frame 48,000 of a 48,000 Hz source with 1,600 samples
    // delivered, the offset is 17,600 and the host time lies 100 ms after run.hostTime.
    const std::uint64_t frameOffset = add(run.deliveredFrames, toOutputFrames(run.sourceFrameOffset));
    if (frameOffset > static_cast<std::uint64_t>(AudioChunk::maximumFramePosition)) {
        throw CaptureStreamError::invalidClock();
    }
    const std::uint64_t hostTime =
        add(run.hostTime, AudioChunk::hostTicks(run.deliveredFrames, AudioChunk::wholeSampleRate));
    AudioChunk chunk{
        std::move(samples), hostTime,
        AudioChunk::CaptureRun{run.id, run.continuousHostTime, static_cast<std::int64_t>(frameOffset)},
        missingFrames, droppedSourceFrames};
    yield(AudioEvent::chunk(std::move(chunk)), continuation);
}

void CaptureDrain::yield(AudioEvent event, const Continuation& continuation) {
    const auto result = continuation.yield(std::move(event));
    // A full stream is an error, because the dropped event would leave a gap that no loss record
    // describes.
    if (std::holds_alternative<platform::YieldDropped<AudioEvent>>(result)) {
        throw CaptureStreamError::bufferOverflow();
    }
    // Caught in runDrainThread, which returns without finishing the stream.
    if (std::holds_alternative<platform::YieldTerminated>(result)) {
        throw StreamAbandoned{};
    }
}

} // namespace tamsel
