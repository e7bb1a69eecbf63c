// The steps on a microphone session that its owner, a rebuild and the callback watchdog share: rebuild
// requests, interruptions, failing and ending a session.
#include "Audio/Microphone/MicrophoneSessionState.h"

#include <algorithm>

#include "Audio/Microphone/MicrophoneEngineStream.h"
#include "Audio/Microphone/MicrophoneStartError.h"

namespace tamsel {

// The later members read environment_, not the parameter, which has been moved from by then. This
// depends on environment_ being declared before them.
MicrophoneSessionState::MicrophoneSessionState(MicrophoneEnvironment environment, RunRebuild runRebuild)
    : environment_(std::move(environment)), runRebuild_(std::move(runRebuild)),
      queuedMicrophone_(environment_.devices, environment_.clock),
      captures_(environment_.devices, environment_.clock, environment_.permissions,
                [this](const platform::UUID& captureID) {
                    // Handed to a helper so that the thread giving the notice does not wait for
                    // the session lock.
                    helpers_.run([this, captureID] { configurationChanged(captureID); });
                }) {}

// Stays true while the session is being torn down; callers that must not act on an ending session
// test teardown_ as well.
bool MicrophoneSessionState::isCurrent(const platform::UUID& id) const {
    return session_ && session_->id == id;
}

// Works in two phases: under the lock it marks the session as ending and asks everything to stop,
// then it waits without the lock, because the tasks it waits for need that lock to finish.
void MicrophoneSessionState::end(std::exception_ptr error, std::optional<platform::UUID> onlyID) {
    std::unique_lock lock(mutex_);
    if (onlyID && !isCurrent(*onlyID)) {
        return;
    }
    if (teardown_) {
        // A second caller waits for the same teardown and does nothing else.
        const auto teardown = teardown_;
        // The local pointer keeps the OneShot alive, as the first caller resets teardown_ before
        // it delivers.
        lock.unlock();
        teardown->wait();
        return;
    }
    if (!session_) {
        return;
    }
    Session& session = *session_;
    std::exception_ptr failure = error;
    // Ending without an error during an interruption still fails the consumers. The stop reason
    // below follows `error` alone, so an audio-queue run gets `finish` in that case and what it
    // captured can still be admitted.
    if (!failure && session.interruption) {
        failure = std::make_exception_ptr(MicrophoneStartError::unavailableInput());
    }
    session.failure = failure;
    session.generations.finish();
    std::shared_ptr<RouteMonitor> monitor;
    if (session.hardware) {
        Hardware& hardware = *session.hardware;
        if (hardware.capture && hardware.capture->queued) {
            hardware.capture->queued->requestStop(QueuedMicrophone::storedValue(
                error ? QueuedMicrophone::StopReason::cancel : QueuedMicrophone::StopReason::finish));
        }
        if (hardware.rebuild && hardware.rebuild->task) {
            hardware.rebuild->task->cancel();
        }
        if (hardware.routeTask) {
            hardware.routeTask->cancel();
        }
        monitor = hardware.monitor;
        if (hardware.levelTask) {
            hardware.levelTask->cancel();
        }
    }
    const Task fanout = fanoutTask_;
    const auto teardown = std::make_shared<platform::OneShot<bool>>();
    // Set before the lock is released: from here rebuild requests are ignored, a running rebuild
    // finds itself gone, and a second end() waits.
    teardown_ = teardown;
    const Session copy = session;
    lock.unlock();

    if (monitor) {
        monitor->stop();
    }
    runTeardown(copy, failure, error, fanout);

    lock.lock();
    // Consumers that attached after the fan-out finished end with the session, not in the next one.
    consumers_->finishAll(failure);
    // Moved out so that the session is destroyed after the lock is released. The reset is still
    // needed, because an optional that was moved from keeps holding a value.
    std::optional<Session> ended = std::move(session_);
    session_.reset();
    fanoutTask_.reset();
    teardown_.reset();
    lock.unlock();
    ended.reset();
    // Comes last, so that whoever waited finds the session and teardown_ already cleared.
    teardown->deliver(true);
}

// `session` is a copy that serves to reach the tasks; the capture is read from the live state.
// `failure` is what consumers are told, `error` is what the caller passed.
void MicrophoneSessionState::runTeardown(const Session& session, std::exception_ptr failure,
                                         std::exception_ptr error, Task fanout) {
    if (session.hardware) {
        const Hardware& hardware = *session.hardware;
        if (hardware.rebuild && hardware.rebuild->task) {
            hardware.rebuild->task->wait();
        }
        if (hardware.routeTask) {
            hardware.routeTask->wait();
        }
        if (hardware.levelTask) {
            hardware.levelTask->wait();
        }
        // The rebuild has returned, so the capture it left is the one to stop.
        std::optional<MicrophoneCapture> capture;
        {
            std::lock_guard lock(mutex_);
            if (session_ && session_->hardware) {
                capture = session_->hardware->capture;
            }
        }
        if (capture) {
            stopProducer(*capture, !failure,
                         error ? QueuedMicrophone::StopReason::cancel : QueuedMicrophone::StopReason::finish);
            std::exception_ptr drainError = failure;
            // Asked only after the producer has stopped, so a failure during the stop is seen too.
            // It does not replace a failure the session already has.
            if (!drainError && capture->queued) {
                if (const auto runFailure = capture->queued->failure()) {
                    drainError = std::make_exception_ptr(*runFailure);
                }
            }
            if (drainError) {
                capture->drain->fail(drainError);
            }
            capture->drain->stop();
            // A gate left undecided would hold the fan-out; a decided one keeps its flag.
            if (capture->admit) {
                capture->admit->finish();
            }
        }
    }
    // Waited for last, once the generations are finished, the drain is stopped and the gate is
    // closed; waiting earlier could block for good.
    if (fanout) {
        fanout->wait();
    }
}

void MicrophoneSessionState::configurationChanged(const platform::UUID& captureID) {
    std::lock_guard lock(mutex_);
    if (!session_ || !session_->hardware || !session_->hardware->capture) {
        return;
    }
    const MicrophoneCapture& capture = *session_->hardware->capture;
    // A notice from an engine that has been replaced since changes nothing.
    if (capture.engine && capture.id == captureID) {
        scheduleRebuild("Microphone configuration changed", true);
    }
}

void MicrophoneSessionState::interrupt(const std::string& reason) {
    // The first reason stays in force until the capture delivers again.
    if (!session_ || session_->interruption) {
        return;
    }
    // Kept as well as announced, since end() turns a standing interruption into a failure. If
    // "Microphone configuration changed" is in force, a later "Microphone callbacks stopped" is
    // not sent.
    session_->interruption = reason;
    consumers_->yield(AudioEvent::interrupted(reason));
}

void MicrophoneSessionState::scheduleRebuild(std::optional<std::string> reason, bool settle) {
    if (teardown_ || !session_ || !session_->hardware) {
        return;
    }
    if (reason) {
        interrupt(*reason);
    }
    Hardware& hardware = *session_->hardware;
    hardware.delivered = false;
    // An audio-queue run stops at once, before any settle time; an engine runs until the rebuild stops it.
    if (hardware.capture && hardware.capture->queued) {
        hardware.capture->queued->requestStop(
            QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::cancel));
    }
    // A first request at 0 s with settling gives a quiet time of 0.5 s and a deadline of 5.5 s.
    // Another at 0.3 s moves the quiet time to 0.8 s; one at 5.2 s would ask for 5.7 s and gets
    // 5.5 s.
    const TimePoint quiet =
        environment_.clock->now() + (settle ? settleTime : platform::Clock::Duration::zero());
    if (!hardware.rebuild) {
        Rebuild record;
        record.deadline = quiet + rebuildLimit;
        record.quietUntil = quiet;
        record.requested = true;
        record.requestID = platform::UUID::random();
        const platform::UUID id = session_->id;
        // Started with the lock held: MicrophoneRebuild takes the lock before it looks for its
        // record, so it cannot miss the one stored just below.
        record.task =
            platform::Task::start([this, id](std::stop_token stop) { runRebuild_(id, std::move(stop)); });
        hardware.rebuild = std::move(record);
        return;
    }
    // Coalesced: one task per record; later requests only push the settle time, never past the deadline.
    Rebuild& pending = *hardware.rebuild;
    pending.quietUntil = std::min(pending.deadline, quiet);
    // Turns a run that was only verifying its capture back to making one, and the new id makes the
    // pass under way notice.
    pending.requested = true;
    pending.requestID = platform::UUID::random();
}

void MicrophoneSessionState::failSession(std::exception_ptr error, const platform::UUID& id) {
    // Never ended on the calling thread: a rebuild calls this from its own task, often with the
    // lock held, while end() takes that lock and waits for that very task.
    helpers_.run([this, error, id] {
        {
            std::lock_guard lock(mutex_);
            if (!isCurrent(id) || teardown_) {
                return;
            }
        }
        // Called after the guard is gone, as end() locks for itself. It gets the id to check
        // again, because another session may have started in between.
        end(error, id);
    });
}

bool MicrophoneSessionState::wait(TimePoint until, std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    if (!environment_.clock->sleepUntil(until, stop)) {
        return false;
    }
    // A stop that arrives just as the sleep completes still counts as cancelled.
    return !stop.stop_requested();
}

// Call it without the lock. A capture can come here more than once, for instance from
// scheduleRebuild's early stop followed by a rebuild and then the teardown, so stopping must
// remain repeatable.
void MicrophoneSessionState::stopProducer(const MicrophoneCapture& capture, bool keepPrepared,
                                          QueuedMicrophone::StopReason reason) {
    if (capture.queued) {
        capture.queued->requestStop(QueuedMicrophone::storedValue(reason));
        queuedMicrophone_.stop(capture.queued, keepPrepared, reason);
    }
    if (capture.engine) {
        capture.engine->stop();
    }
}

} // namespace tamsel
