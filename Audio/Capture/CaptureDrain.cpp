#include "Audio/Capture/CaptureDrain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Audio/Capture/AudioChunk.h"
#include "Audio/Capture/Downmix.h"
#include "Platform/Foundation/HostClock.h"

namespace tamsel {
namespace {

constexpr std::uint64_t maximumSourceRate = 768000;
constexpr std::int64_t sliceFrames = 4096;
constexpr std::size_t pendingReserve = 3200;
constexpr std::uint64_t ticksOfOneFrameLimit = std::uint64_t{1} << 62;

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
    std::uint64_t width() const { return clock.absoluteAfter - clock.absoluteBefore; }
};

Reading readClocks() {
    const std::uint64_t before = platform::HostClock::absoluteNanoseconds();
    const std::uint64_t continuous = platform::HostClock::continuousNanoseconds();
    const std::uint64_t after = platform::HostClock::absoluteNanoseconds();
    return {CaptureDrain::CaptureClock(before, continuous, after)};
}

// The newer reading replaces the winner when it is valid and narrower, or when the winner is invalid.
const Reading& narrower(const Reading& winner, const Reading& newer) {
    if (newer.valid() && (!winner.valid() || newer.width() < winner.width())) {
        return newer;
    }
    return winner;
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
    return absoluteBefore + (absoluteAfter - absoluteBefore) / 2;
}

std::uint64_t CaptureDrain::takeRunID() {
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
    sourceRate_ = usableRate ? static_cast<std::uint64_t>(sourceSampleRate) : AudioChunk::wholeSampleRate;

    const HostTimebase timebase = HostTimebase::host();
    sourceTickNumerator_ = std::uint64_t{timebase.denominator} * 1'000'000'000;
    sourceTickDenominator_ = sourceRate_ * timebase.numerator;
    maximumClockBracket_ = ticksOrZero(1);
    absenceThreshold_ = ticksOrZero(4000);

    const auto requested =
        static_cast<std::int64_t>(std::ceil(capacitySeconds * static_cast<double>(sourceRate_)));
    ring_ =
        std::make_unique<RingBuffer>(std::max<std::int64_t>(1, requested), RingBuffer::defaultMarkerCapacity);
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
    stop();
}

void CaptureDrain::ingestInterleaved(const float* samples, std::int64_t frames, std::int64_t channels,
                                     std::uint64_t hostTime, std::optional<CaptureClock> clock,
                                     bool startsNewRun) noexcept {
    std::int64_t total = 0;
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

bool CaptureDrain::refuse() noexcept {
    clockFailed_.store(true, std::memory_order_release);
    return false;
}

std::optional<std::uint64_t> CaptureDrain::sourceTicks(std::uint64_t frames) const noexcept {
    return AudioChunk::scale(frames, sourceTickNumerator_, sourceTickDenominator_);
}

bool CaptureDrain::startProducerRun(std::uint64_t hostTime, std::uint64_t continuousStart) noexcept {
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
    if (clockFailed_.load(std::memory_order_relaxed) || ring_->overflowed() ||
        clock.absoluteAfter < clock.absoluteBefore || clock.continuousTime < clock.absoluteBefore) {
        return refuse();
    }

    // The epoch (continuous clock minus host clock) lies within [lower, upper]; it changed, because the
    // system slept, when that range no longer overlaps the stored one.
    const std::uint64_t lower =
        clock.continuousTime >= clock.absoluteAfter ? clock.continuousTime - clock.absoluteAfter : 0;
    const std::uint64_t upper = clock.continuousTime - clock.absoluteBefore;
    const bool epochChanged = upper < p.epochLowerOffset || lower > p.epochUpperOffset;

    enum class Decision { newEpoch, sameEpoch, continueRun } decision = Decision::continueRun;
    if (!p.sourceHostTime) {
        decision = Decision::newEpoch;
    } else {
        const auto expectedTicks = sourceTicks(p.sourceFrames);
        const auto lastTicks = sourceTicks(p.lastCallbackFrames);
        std::uint64_t expected = 0;
        if (!expectedTicks || !lastTicks ||
            __builtin_add_overflow(*p.sourceHostTime, *expectedTicks, &expected) ||
            *lastTicks >= ticksOfOneFrameLimit) {
            return refuse();
        }
        const std::uint64_t threshold = std::max(absenceThreshold_, 4 * *lastTicks);
        const std::uint64_t elapsed =
            clock.continuousTime > p.lastCallbackTime ? clock.continuousTime - p.lastCallbackTime : 0;
        const std::uint64_t gap = hostTime > expected ? hostTime - expected : 0;
        if (epochChanged) {
            decision = Decision::newEpoch;
        } else if (startsNewRun || (elapsed > threshold && gap > threshold)) {
            // Forced, or the callbacks paused and the audio's own time jumped too.
            decision = Decision::sameEpoch;
        }
    }

    if (decision == Decision::newEpoch) {
        if (clock.absoluteAfter - clock.absoluteBefore > maximumClockBracket_) {
            return refuse();
        }
        const std::uint64_t offset = lower + (upper - lower) / 2;
        std::uint64_t start = 0;
        if (__builtin_add_overflow(hostTime, offset, &start) || !startProducerRun(hostTime, start)) {
            return refuse();
        }
        p.epochOffset = offset;
        p.epochLowerOffset = lower;
        p.epochUpperOffset = upper;
    } else if (decision == Decision::sameEpoch) {
        std::uint64_t start = 0;
        if (__builtin_add_overflow(hostTime, p.epochOffset, &start) || !startProducerRun(hostTime, start)) {
            return refuse();
        }
    }

    std::uint64_t total = 0;
    if (__builtin_add_overflow(p.sourceFrames, frames, &total)) {
        return refuse();
    }
    p.lastCallbackTime = clock.continuousTime;
    p.lastCallbackFrames = frames;
    return true;
}

} // namespace tamsel
