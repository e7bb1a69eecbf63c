/*
 * Samples the capture's callback count and input level at a fixed interval and turns a failure or
 * a stall into a rebuild request or a failed session. The loop sleeps before its first check. A
 * check holds the state's mutex from start to end, and the two steps it calls depend on that lock.
 */
#include "Audio/Microphone/MicrophoneCallbackWatchdog.h"

#include <mutex>

namespace tamsel {

MicrophoneCallbackWatchdog::MicrophoneCallbackWatchdog(MicrophoneSessionState& state) : state_(state) {}

void MicrophoneCallbackWatchdog::run(std::stop_token stop) {
    // A sleep cut short by cancellation still publishes once more.
    while (!stop.stop_requested()) {
        state_.environment_.clock->sleepFor(MicrophoneSessionState::levelInterval, stop);
        check();
    }
}

void MicrophoneCallbackWatchdog::check() {
    std::lock_guard lock(state_.mutex_);
    std::optional<MicrophoneSessionState::Session>& session = state_.session_;
    const MicrophoneCapture* capture =
        session && session->hardware && session->hardware->capture ? &*session->hardware->capture : nullptr;
    QueuedMicrophoneRun* run = capture ? capture->queued.get() : nullptr;
    // The level goes out before the early return, so it is still published during teardown or with
    // no capture; the engine level serves when there is no run.
    state_.levels_->publish(run ? run->levelValue() : state_.captures_.engineLevel());

    if (state_.teardown_ || !capture) {
        return;
    }
    Hardware& hardware = *session->hardware;
    std::uint64_t count = 0;
    if (run) {
        // A failed run returns here, so its count is not judged as a stall as well.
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

void MicrophoneCallbackWatchdog::runFailed(Hardware& hardware, QueuedMicrophoneRun& run,
                                           const QueuedMicrophoneFailure& failure) {
    if (failure.isRecoverable()) {
        // With a rebuild already pending, none is added. Failed matches neither branch of
        // watchProgress, so later checks of the count leave this capture alone.
        if (!hardware.rebuild) {
            state_.scheduleRebuild("Microphone input unavailable", false);
        } else {
            hardware.progress = MicrophoneSessionState::Failed{};
            hardware.delivered = false;
        }
        return;
    }
    run.requestStop(QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::cancel));
    // The session exists here, since check() reached the hardware through it under the same lock.
    state_.failSession(std::make_exception_ptr(failure), state_.session_->id);
}

void MicrophoneCallbackWatchdog::watchProgress(Hardware& hardware, std::uint64_t count) {
    const MicrophoneSessionState::TimePoint now = state_.environment_.clock->now();
    if (const auto* awaiting = std::get_if<MicrophoneSessionState::AwaitingFirst>(&hardware.progress)) {
        if (count > 0) {
            // This assignment destroys the object `awaiting` points to, so nothing may read
            // through it afterwards.
            hardware.progress = MicrophoneSessionState::Streaming{count, now};
        } else if (now >= awaiting->until && !hardware.rebuild) {
            state_.scheduleRebuild("Microphone callbacks stopped", false);
        }
    } else if (const auto* streaming = std::get_if<MicrophoneSessionState::Streaming>(&hardware.progress)) {
        // A count of 7 seen again leaves lastProgress as it was, so the gap grows until it reaches
        // stallLimit; a count of 8 starts the wait afresh.
        if (count != streaming->callbacks) {
            hardware.progress = MicrophoneSessionState::Streaming{count, now};
        } else if (!hardware.rebuild && now - streaming->lastProgress >= MicrophoneSessionState::stallLimit) {
            state_.scheduleRebuild("Microphone callbacks stopped", false);
        }
    }
}

} // namespace tamsel
