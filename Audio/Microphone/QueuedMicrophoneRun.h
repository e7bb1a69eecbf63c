#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Audio/Capture/CaptureDrain.h"
#include "Audio/Microphone/QueuedMicrophoneFailure.h"

namespace tamsel {

// One capture on the microphone's stream input, used for one start only: the device to capture, the
// drain that receives the samples, and the counters and first failure that the realtime callback
// publishes.Atomics are shared with the callback: flags
// set elsewhere are stored with release and read with acquire; the stop reason only ever rises.
class QueuedMicrophoneRun {
public:
    // The values of `phase`.
    enum class Status : std::int32_t {
        created = 0,
        starting = 1,
        started = 2,
        stopping = 3,
        stopped = 4,
        aborted = 5
    };

    QueuedMicrophoneRun(std::string uid, std::shared_ptr<CaptureDrain> captureDrain)
        : inputUID(std::move(uid)), drain(std::move(captureDrain)) {}
    QueuedMicrophoneRun(const QueuedMicrophoneRun&) = delete;
    QueuedMicrophoneRun& operator=(const QueuedMicrophoneRun&) = delete;

    const std::string inputUID;
    const std::shared_ptr<CaptureDrain>
        drain; // its source rate must be 16 kHz; the caller starts and ends it

    std::atomic<bool> submitted{false};
    std::atomic<bool> cancelled{false};
    std::atomic<std::int32_t> requestedStopReason{0}; // 0: none; otherwise the stop reason's value + 1
    std::atomic<std::uint64_t> callbacks{0};          // valid non-empty buffers handled
    std::atomic<bool> validated{false};               // the started stream's device and format confirmed
    std::atomic<bool> reuse{false};                   // the start found a prepared stream for this device
    std::atomic<std::uint32_t> level{std::bit_cast<std::uint32_t>(-160.0f)}; // last buffer's level, dB bits
    std::atomic<std::int32_t> phase{static_cast<std::int32_t>(Status::created)};
    std::atomic<std::uint64_t> diagnostic{0}; // the first failure's word; 0 = none

    // The first recorded failure.
    std::optional<QueuedMicrophoneFailure> failure() const {
        return QueuedMicrophoneFailure::decode(diagnostic.load(std::memory_order_acquire));
    }
    // Keeps `word` unless a failure is recorded already. Realtime-safe.
    void record(std::uint64_t word) noexcept {
        std::uint64_t none = 0;
        diagnostic.compare_exchange_strong(none, word, std::memory_order_acq_rel, std::memory_order_acquire);
    }
    void record(const QueuedMicrophoneFailure& failure) noexcept { record(failure.word()); }
    // Raises the requested stop reason to at least `value`, never lowering it.
    void raiseStopReason(std::int32_t value) noexcept {
        std::int32_t current = requestedStopReason.load(std::memory_order_acquire);
        while (current < value && !requestedStopReason.compare_exchange_weak(
                                      current, value, std::memory_order_acq_rel, std::memory_order_acquire)) {
        }
    }
    // Asks the run to stop with `reason` (raised, never lowered), then marks it cancelled.
    void requestStop(std::int32_t reason) noexcept {
        raiseStopReason(reason);
        cancelled.store(true, std::memory_order_release);
    }
    float levelValue() const { return std::bit_cast<float>(level.load(std::memory_order_acquire)); }
    Status status() const { return static_cast<Status>(phase.load(std::memory_order_acquire)); }
    void setStatus(Status status) {
        phase.store(static_cast<std::int32_t>(status), std::memory_order_release);
    }

    // The device the stream confirmed; written by the command queue only.
    std::string boundUID() const {
        std::lock_guard lock(boundMutex_);
        return boundUID_;
    }
    void setBoundUID(std::string uid) {
        std::lock_guard lock(boundMutex_);
        boundUID_ = std::move(uid);
    }

private:
    mutable std::mutex boundMutex_;
    std::string boundUID_;
};

} // namespace tamsel
