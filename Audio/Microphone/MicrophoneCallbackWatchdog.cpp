#include "Audio/Microphone/MicrophoneCallbackWatchdog.h"

#include <mutex>

namespace tamsel {

MicrophoneCallbackWatchdog::MicrophoneCallbackWatchdog(Microphone& microphone) : microphone_(microphone) {}

void MicrophoneCallbackWatchdog::run(std::stop_token stop) {
    // A sleep cut short by cancellation still publishes once more.
    while (!stop.stop_requested()) {
        microphone_.environment_.clock->sleepFor(Microphone::levelInterval, stop);
        check();
    }
}

void MicrophoneCallbackWatchdog::check() {
    std::lock_guard lock(microphone_.mutex_);
    std::optional<Microphone::Session>& session = microphone_.session_;
    const Microphone::Capture* capture =
        session && session->hardware && session->hardware->capture ? &*session->hardware->capture : nullptr;
    QueuedMicrophone::Run* run = capture ? capture->queued.get() : nullptr;
    microphone_.levels_->publish(run ? run->levelValue() : microphone_.captures_.engineLevel());

    if (microphone_.teardown_ || !capture) {
        return;
    }
    Hardware& hardware = *session->hardware;
    std::uint64_t count = 0;
    if (run) {
        if (const auto failure = run->failure()) {
            runFailed(hardware, *run, *failure);
            return;
        }
        count = run->callbacks.load(std::memory_order_acquire);
    } else {
        count = capture->progress->count.load(std::memory_order_relaxed);
    }
    watchProgress(hardware, count);
}

void MicrophoneCallbackWatchdog::runFailed(Hardware& hardware, QueuedMicrophone::Run& run,
                                           const QueuedMicrophoneFailure& failure) {
    if (failure.isRecoverable()) {
        if (!hardware.rebuild) {
            microphone_.scheduleRebuild("Microphone input unavailable", false);
        } else {
            hardware.progress = Microphone::Failed{};
            hardware.delivered = false;
        }
        return;
    }
    run.requestStop(QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::cancel));
    microphone_.failSession(std::make_exception_ptr(failure), microphone_.session_->id);
}

void MicrophoneCallbackWatchdog::watchProgress(Hardware& hardware, std::uint64_t count) {
    const Microphone::TimePoint now = microphone_.environment_.clock->now();
    if (const auto* awaiting = std::get_if<Microphone::AwaitingFirst>(&hardware.progress)) {
        if (count > 0) {
            hardware.progress = Microphone::Streaming{count, now};
        } else if (now >= awaiting->until && !hardware.rebuild) {
            microphone_.scheduleRebuild("Microphone callbacks stopped", false);
        }
    } else if (const auto* streaming = std::get_if<Microphone::Streaming>(&hardware.progress)) {
        if (count != streaming->callbacks) {
            hardware.progress = Microphone::Streaming{count, now};
        } else if (!hardware.rebuild && now - streaming->lastProgress >= Microphone::stallLimit) {
            microphone_.scheduleRebuild("Microphone callbacks stopped", false);
        }
    }
}

} // namespace tamsel
