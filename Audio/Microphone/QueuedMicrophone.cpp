/*
 * Takes a recording stream through preparing, starting, draining and disposal, with each public
 * call blocking until its job has run on the serial queue. A stream is built in a local owner,
 * parked in resource_ when prepared, paired with running_ while it captures, and taken out of both
 * before it is torn down. The realtime callback feeds the run's drain and answers through atomics:
 * it leaves a failure word on the run, which the start and stop jobs read to decide whether to
 * throw or to give up the stream.
 */
#include "Audio/Microphone/QueuedMicrophone.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "Audio/Capture/InputLevel.h"
#include "Platform/Audio/AudioDeviceError.h"
#include "Platform/Foundation/CancellationError.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using Kind = QueuedMicrophoneFailure::Kind;

// Bounds how long a finishing stop can hold up the command queue: 500 ms checked every 2 ms is
// roughly 250 polls.
constexpr auto stopLimit = 500ms;
constexpr auto stopPoll = 2ms;

} // namespace

QueuedMicrophone::QueuedMicrophone(std::shared_ptr<platform::AudioDevices> devices,
                                   std::shared_ptr<platform::Clock> clock)
    : devices_(std::move(devices)), clock_(std::move(clock)) {}

QueuedMicrophone::~QueuedMicrophone() {
    // Going through the queue keeps the teardown from overlapping a job that is still using the
    // stream.
    commands_.sync([this] {
        if (!resource_) {
            return;
        }
        if (running_) {
            running_->requestStop(storedValue(StopReason::cancel));
            stopResource(*resource_, *running_, false, false);
        } else {
            dispose(*resource_, nullptr);
        }
        resource_.reset();
        running_.reset();
    });
}

std::unique_ptr<QueuedMicrophone::Resource> QueuedMicrophone::takeResource() {
    // The context may still hold the raw run pointer when this reference goes, so a caller tearing
    // down a running stream must hold its own shared_ptr to the run until stopResource returns.
    running_.reset();
    return std::move(resource_);
}

void QueuedMicrophone::prepare(const std::string& inputUID, std::stop_token stop) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // The flag is set on whichever thread requests the stop and polled by the job between steps. A
    // token that was already stopped sets it right here, so the job throws at its first check.
    std::stop_callback onStop(stop, [cancelled] { cancelled->store(true, std::memory_order_release); });
    commands_.sync([&] { prepareJob(inputUID, [&] { return cancelled->load(std::memory_order_acquire); }); });
}

void QueuedMicrophone::start(const std::shared_ptr<QueuedMicrophoneRun>& run, std::stop_token stop) {
    // The exchange lets one caller through even if two threads race with the same run. The mark
    // stays after a failed or cancelled start, so another attempt needs a new run.
    if (run->submitted.exchange(true, std::memory_order_acq_rel)) {
        throw QueuedMicrophoneFailure::reusedRun();
    }
    std::stop_callback onStop(stop, [run] { run->requestStop(storedValue(StopReason::cancel)); });
    commands_.sync([&] { startJob(run); });
}

void QueuedMicrophone::stop(const std::shared_ptr<QueuedMicrophoneRun>& run, bool keepPrepared,
                            StopReason reason) {
    // Requested before queueing, so a start that still occupies the queue can see it; that start's
    // cleanup also reads the reason to choose between draining and stopping at once.
    run->requestStop(storedValue(reason));
    commands_.sync([&] { stopJob(run, keepPrepared); });
}

std::string QueuedMicrophone::validate(platform::RecordStream& queue, const std::string& inputUID) const {
    std::string reported;
    try {
        reported = queue.sourceName();
    } catch (const platform::AudioDeviceError& error) {
        throw QueuedMicrophoneFailure::native(Operation::bindDevice, error.code());
    }
    if (reported.empty() || reported != inputUID) {
        throw QueuedMicrophoneFailure::invalidUID();
    }
    platform::RecordStream::Format format;
    try {
        format = queue.format();
    } catch (const platform::AudioDeviceError& error) {
        throw QueuedMicrophoneFailure::native(Operation::readFormat, error.code());
    }
    // The match must be exact: inputCallback reads the bytes as floats and counts one sample per
    // frame, with no conversion on the way to the drain.
    if (!format.isFloat32 || format.channels != 1 || format.sampleRate != sampleRate) {
        throw QueuedMicrophoneFailure::invalidDrainFormat();
    }
    return reported;
}

// Revalidates a stream prepared for the same device, or disposes one made for another device and
// builds a new one. The checks for cancellation, an empty name and a busy stream leave the state
// untouched; a throw after them leaves resource_ empty.
QueuedMicrophone::Resource& QueuedMicrophone::prepareJob(const std::string& inputUID,
                                                         const std::function<bool()>& isCancelled) {
    if (isCancelled()) {
        throw platform::CancellationError();
    }
    if (inputUID.empty()) {
        throw QueuedMicrophoneFailure::invalidUID();
    }
    if (running_) {
        throw QueuedMicrophoneFailure::busy();
    }
    if (resource_) {
        if (resource_->uid == inputUID) {
            try {
                // A stream that sat prepared is asked again, since its earlier validation says
                // nothing about where it is bound now.
                resource_->nativeUID = validate(*resource_->queue, inputUID);
                if (isCancelled()) {
                    throw platform::CancellationError();
                }
                return *resource_;
            } catch (...) {
                // A stream that fails here is not kept for a later call. What dispose returns is
                // dropped, so the caller gets the original error.
                auto stale = takeResource();
                dispose(*stale, nullptr);
                throw;
            }
        }
        auto other = takeResource();
        // Here a failed disposal does reach the caller, and no new stream is created after it.
        if (const auto failure = dispose(*other, nullptr)) {
            throw *failure;
        }
    }
    if (isCancelled()) {
        throw platform::CancellationError();
    }

    auto resource = std::make_unique<Resource>();
    resource->uid = inputUID;
    try {
        try {
            resource->queue = devices_->makeRecordStream({sampleRate, 1, "Microphone", false});
        } catch (const platform::AudioDeviceError& error) {
            throw QueuedMicrophoneFailure::native(Operation::create, error.code());
        }
        // The context is a separate heap object, so this pointer stays valid when ownership of the
        // Resource moves between resource_ and a local.
        CallbackContext* context = resource->context.get();
        // Installed before connecting, so both handlers are in place from the first event. With no
        // run in the context yet, the data handler just returns false.
        resource->queue->setHandlers(
            [context](const void* data, std::size_t bytes, std::uint64_t hostTime) {
                return inputCallback(*context, data, bytes, hostTime);
            },
            [context](platform::RecordStream::Notice notice) {
                // Bound by name: a stream the server moved no longer records the requested device.
                if (notice == platform::RecordStream::Notice::moved) {
                    context->moved.store(true, std::memory_order_release);
                }
            });
        // Cancellation is checked again after each stream step, so a request made during one of
        // them stops the work before the next.
        if (isCancelled()) {
            throw platform::CancellationError();
        }
        try {
            resource->queue->connect(inputUID, bufferBytes);
        } catch (const platform::AudioDeviceError& error) {
            throw QueuedMicrophoneFailure::native(Operation::bindDevice, error.code());
        }
        if (isCancelled()) {
            throw platform::CancellationError();
        }
        resource->nativeUID = validate(*resource->queue, inputUID);
        // The server keeps the buffers; the stream needs none of its own.
        if (isCancelled()) {
            throw platform::CancellationError();
        }
    } catch (...) {
        // Also covers a stream that was never created, as dispose returns early without one.
        dispose(*resource, nullptr);
        throw;
    }
    // Published only once fully validated, so resource_ never holds a half-built stream.
    resource_ = std::move(resource);
    return *resource_;
}

void QueuedMicrophone::startJob(const std::shared_ptr<QueuedMicrophoneRun>& run) {
    if (run->cancelled.load(std::memory_order_acquire)) {
        run->setStatus(Status::aborted);
        throw platform::CancellationError();
    }
    // The callback uses the drain without a null check, so a missing one has to be refused here,
    // before the run can reach the context.
    if (!run->drain || run->drain->sourceSampleRate() != sampleRate) {
        run->record(QueuedMicrophoneFailure::invalidDrainFormat());
        throw QueuedMicrophoneFailure::invalidDrainFormat();
    }
    run->setStatus(Status::starting);
    // Decided before prepareJob, which may replace the stream. It records that a matching one was
    // waiting, even if revalidation then fails.
    if (resource_ && !running_ && resource_->uid == run->inputUID) {
        run->reuse.store(true, std::memory_order_release);
    }

    const auto cancelled = [&] { return run->cancelled.load(std::memory_order_acquire); };
    bool queueRunning = false;
    try {
        Resource& resource = prepareJob(run->inputUID, cancelled);
        // Set only after prepareJob, which throws busy while running_ is set. The handler below
        // relies on this: if another run owns the stream, running_ differs from run and that
        // capture is left alone.
        running_ = run;
        if (!cancelled()) {
            run->setBoundUID(resource.nativeUID);
        }
        if (cancelled()) {
            throw platform::CancellationError();
        }
        // Clears a notice left from the idle time, before the run is published; otherwise the
        // first callback would fail the new run with invalidUID.
        resource.context->moved.store(false, std::memory_order_release);
        resource.context->run.store(run.get(), std::memory_order_release);
        resource.context->reenqueue.store(true, std::memory_order_release);
        if (cancelled()) {
            throw platform::CancellationError();
        }
        try {
            resource.queue->start();
        } catch (const platform::AudioDeviceError& error) {
            throw QueuedMicrophoneFailure::native(Operation::start, error.code());
        }
        queueRunning = true;
        // Confirmed a second time now that the stream is running, and only then is the run marked
        // validated.
        resource.nativeUID = validate(*resource.queue, run->inputUID);
        run->setBoundUID(resource.nativeUID);
        run->validated.store(true, std::memory_order_release);
        if (cancelled()) {
            throw platform::CancellationError();
        }
        // The callback may already have recorded a failure since the stream started; it becomes
        // this start's error.
        if (const auto failure = run->failure()) {
            throw *failure;
        }
        run->setStatus(Status::started);
    } catch (...) {
        // Held across the cleanup, because the handlers below rethrow it only to sort it: capture
        // failures are recorded on the run, others pass through unrecorded.
        const std::exception_ptr error = std::current_exception();
        try {
            std::rethrow_exception(error);
        } catch (const QueuedMicrophoneFailure& failure) {
            run->record(failure);
        } catch (...) {
        }
        if (running_ == run) {
            // Draining makes sense only if the stream really started and the stop asked for
            // finish; otherwise it is stopped at once.
            const bool graceful = queueRunning && run->requestedStopReason.load(std::memory_order_acquire) ==
                                                      storedValue(StopReason::finish);
            // Not kept: the stream is disposed.
            auto resource = takeResource();
            stopResource(*resource, *run, false, graceful);
        }
        // Cancellation wins over whatever failed: the status becomes aborted even after
        // stopResource set stopped, and a device error is replaced by CancellationError, though it
        // was already recorded on the run.
        if (cancelled()) {
            run->setStatus(Status::aborted);
            if (!platform::isCancellation(error)) {
                throw platform::CancellationError();
            }
        }
        std::rethrow_exception(error);
    }
}

void QueuedMicrophone::stopJob(const std::shared_ptr<QueuedMicrophoneRun>& run, bool keepPrepared) {
    if (running_ == run) {
        const bool finish =
            run->requestedStopReason.load(std::memory_order_acquire) == storedValue(StopReason::finish);
        auto resource = takeResource();
        // Only a finishing stop may keep the stream; after a cancel, keepPrepared has no effect.
        if (stopResource(*resource, *run, keepPrepared && finish, finish)) {
            resource_ = std::move(resource);
        }
        return;
    }
    // For a run that is not the current one: if it never got going it is marked aborted, while one
    // that already ended or failed keeps its status, so a repeated stop changes nothing.
    if (!run->failure() && run->status() == Status::created) {
        run->setStatus(Status::aborted);
    }
}

// Returns true only if the stream is still connected and may go back to resource_; otherwise it
// has been disposed or never existed.
bool QueuedMicrophone::stopResource(Resource& resource, QueuedMicrophoneRun& run, bool keepPrepared,
                                    bool graceful) {
    // From here the callback returns false, yet it still passes on the samples it is handed, so a
    // graceful stop can deliver the tail.
    resource.context->reenqueue.store(false, std::memory_order_release);
    run.setStatus(Status::stopping);
    if (!resource.queue) {
        return false;
    }
    const auto stopNow = [&](bool tailLost) {
        try {
            resource.queue->stop(true);
            return true;
        } catch (const platform::AudioDeviceError& error) {
            // The lost tail is recorded ahead of the native error because a run keeps its first
            // failure.
            if (tailLost) {
                run.record(QueuedMicrophoneFailure::nativeTailLost());
            }
            run.record(QueuedMicrophoneFailure::native(Operation::stop, error.code()));
            dispose(resource, &run);
            run.setStatus(Status::stopped);
            return false;
        }
    };
    if (graceful) {
        bool drained = false;
        try {
            // A failed soft stop counts as not drained. The immediate stop below follows in either
            // case, so a stuck stream is halted too.
            resource.queue->stop(false);
            drained = waitForStopped(*resource.queue);
        } catch (const platform::AudioDeviceError&) {
        }
        if (!drained) {
            run.record(QueuedMicrophoneFailure::nativeTailLost());
        }
        if (!stopNow(true)) {
            return false;
        }
    } else if (!stopNow(false)) {
        return false;
    }
    bool kept = false;
    // Any failure on the run, including a lost tail, rules out keeping the stream.
    if (run.failure() || !keepPrepared) {
        dispose(resource, &run);
    } else {
        // The kept stream may outlive the run, so the raw pointer must go before the caller
        // releases it.
        resource.context->run.store(nullptr, std::memory_order_release);
        kept = true;
    }
    run.setStatus(Status::stopped);
    return kept;
}

bool QueuedMicrophone::waitForStopped(platform::RecordStream& queue) {
    const platform::Clock::TimePoint deadline = clock_->now() + stopLimit;
    while (true) {
        // Checked before the deadline, so a stream that stops during the last sleep still counts
        // as drained.
        if (!queue.isRunning()) {
            return true;
        }
        const platform::Clock::TimePoint now = clock_->now();
        if (now >= deadline) {
            return false;
        }
        // The last sleep is cut to the deadline: at 499 ms it wakes at 500, not 501.
        clock_->sleepUntil(std::min(now + stopPoll, deadline));
    }
}

std::optional<QueuedMicrophoneFailure> QueuedMicrophone::dispose(Resource& resource,
                                                                 QueuedMicrophoneRun* run) {
    resource.context->reenqueue.store(false, std::memory_order_release);
    if (!resource.queue) {
        return std::nullopt;
    }
    int code = 0;
    try {
        resource.queue->disconnect();
    } catch (const platform::AudioDeviceError& error) {
        code = error.code();
    }
    // The stream is destroyed even if disconnecting failed, and a second dispose then finds no
    // queue and returns at once.
    resource.queue.reset();
    resource.context->run.store(nullptr, std::memory_order_release);
    if (code == 0) {
        return std::nullopt;
    }
    const QueuedMicrophoneFailure failure = QueuedMicrophoneFailure::native(Operation::dispose, code);
    if (run) {
        run->record(failure);
    }
    return failure;
}

// Runs on the realtime path, so failures are stored as words instead of building error objects
// with formatted messages. The result tells the stream whether to go on.
bool QueuedMicrophone::inputCallback(CallbackContext& context, const void* data, std::size_t bytes,
                                     std::uint64_t hostTime) noexcept {
    QueuedMicrophoneRun* run = context.run.load(std::memory_order_acquire);
    if (!run) {
        return false;
    }
    const auto fail = [&](std::uint64_t word) {
        run->record(word);
        context.reenqueue.store(false, std::memory_order_release);
        return false;
    };
    // Tested before the data, so samples arriving after the move never reach the drain.
    if (context.moved.load(std::memory_order_acquire)) {
        return fail(QueuedMicrophoneFailure::word(Kind::invalidUID));
    }
    // An empty delivery is no error: it skips the ingest and leaves the decision to the final
    // test.
    if (bytes != 0) {
        // A full buffer of 1280 bytes is 320 floats; 1282 is refused for its 2 stray bytes, and
        // 1284 for exceeding the limit.
        if (bytes % sizeof(float) != 0 || bytes > bufferBytes || !data) {
            return fail(QueuedMicrophoneFailure::word(Kind::invalidBuffer));
        }
        if (hostTime == 0) {
            return fail(QueuedMicrophoneFailure::word(Kind::invalidTiming));
        }
        const auto* samples = static_cast<const float*>(data);
        const std::size_t frames = bytes / sizeof(float);
        float sum = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            sum += samples[i] * samples[i];
        }
        // One test covers the whole buffer, since a NaN or infinite sample makes the sum
        // non-finite. The same sum then gives the level.
        if (!std::isfinite(sum)) {
            return fail(QueuedMicrophoneFailure::word(Kind::invalidBuffer));
        }
        run->drain->ingestInterleaved(samples, static_cast<std::int64_t>(frames), 1, hostTime);
        const float level = InputLevel::fromSumOfSquares(sum, static_cast<std::int64_t>(frames));
        run->level.store(std::bit_cast<std::uint32_t>(level), std::memory_order_release);
        // Raised after the ingest and the level, so a reader that acquires the new count also sees
        // that level.
        run->callbacks.fetch_add(1, std::memory_order_release);
    }
    return context.reenqueue.load(std::memory_order_acquire) &&
           !run->cancelled.load(std::memory_order_acquire) &&
           run->diagnostic.load(std::memory_order_acquire) == 0;
}

} // namespace tamsel
