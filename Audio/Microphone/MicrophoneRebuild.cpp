// Rebuilds: every capture of a session is made here, after route changes, configuration changes,
// stalled callbacks and failed inputs, until a fixed deadline.
#include "Audio/Microphone/MicrophoneRebuild.h"

#include <algorithm>
#include <chrono>

#include "Audio/Microphone/MicrophoneCallbackWatchdog.h"
#include "Audio/Microphone/MicrophoneStartError.h"
#include "Platform/Foundation/CancellationError.h"

namespace tamsel {
namespace {

// Rethrows the error to learn its type. Only a QueuedMicrophoneFailure that is not recoverable is
// fatal; with anything else the run keeps trying until its deadline.
bool isFatal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const QueuedMicrophoneFailure& failure) {
        return !failure.isRecoverable();
    } catch (...) {
        return false;
    }
}

} // namespace

// The lock starts out unowned, so building a run never blocks; begin() takes it. lastError_ starts
// with a real error because reaching the deadline fails the session with it, even when no attempt
// has failed before.
MicrophoneRebuild::MicrophoneRebuild(MicrophoneSessionState& state, const platform::UUID& sessionID,
                                     std::stop_token stop)
    : state_(state), id_(sessionID), stop_(std::move(stop)), lock_(state.mutex_, std::defer_lock),
      lastError_(std::make_exception_ptr(MicrophoneStartError::unavailableInput())) {}

// teardown_ is tested as well as the id because an ending session stays in state_.session_ until
// its teardown is over. A false result also guarantees that session_ is set for as long as the
// lock stays held, which the steps rely on when they dereference it.
bool MicrophoneRebuild::gone() const {
    return stop_.stop_requested() || state_.teardown_ || !state_.isCurrent(id_);
}

// Call it only after gone() returned false, as it dereferences the session unchecked.
// scheduleRebuild() draws a new id for every request, so a request coalesced into the same record
// also counts as newer.
bool MicrophoneRebuild::superseded(const Request& snapshot) const {
    const auto& hardware = state_.session_->hardware;
    return !hardware || !hardware->rebuild || hardware->rebuild->requestID != snapshot.requestID;
}

// The lock is not taken again afterwards, so the caller must return to the run loop without
// touching the session.
bool MicrophoneRebuild::pause(TimePoint until) {
    lock_.unlock();
    return state_.wait(until, stop_);
}

// `keys` must not be empty. Once the first key has two failures the least failed key wins, and the
// strict comparison gives ties to the earlier one. Counts of 1, 0 give index 0; 2, 0, 1 give index
// 1; 2, 2 give index 0 again, so the devices then take turns as their counts grow.
std::size_t MicrophoneRebuild::choose(const std::vector<std::string>& keys) {
    std::size_t chosen = 0;
    if (failures_[keys.front()] >= 2) {
        for (std::size_t i = 1; i < keys.size(); ++i) {
            if (failures_[keys[i]] < failures_[keys[chosen]]) {
                chosen = i;
            }
        }
    }
    return chosen;
}

// Failure counts are kept under the input's UID where it has one; otherwise the key is built from
// the id, so id 42 gives "device-42".
std::string MicrophoneRebuild::deviceKey(const RouteMonitor::Device& device) const {
    if (const auto uid = RouteMonitor::inputUID(device, *state_.environment_.devices)) {
        return *uid;
    }
    return "device-" + std::to_string(device.id);
}

// Takes the session mutex through a guard of its own, so lock_ must be free here or the thread
// would block on itself. teardown_ is deliberately not part of the test: while a session is ending
// it is still current, and a validated run stopped with `finish` is admitted even past the
// deadline.
void MicrophoneRebuild::admit(const MicrophoneCapture& capture, const Request& snapshot) {
    bool admitted = false;
    {
        std::lock_guard lock(state_.mutex_);
        const auto& run = capture.queued;
        const auto& session = state_.session_;
        if (run && run->validated.load(std::memory_order_acquire) && state_.isCurrent(id_) &&
            session->hardware && session->hardware->rebuild &&
            session->hardware->rebuild->requestID == snapshot.requestID) {
            // A finished session still delivers what the run captured; otherwise only a live run in time.
            admitted = run->requestedStopReason.load(std::memory_order_acquire) ==
                           QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::finish) ||
                       (!run->cancelled.load(std::memory_order_acquire) &&
                        state_.environment_.clock->now() < snapshot.deadline);
        }
    }
    // The gate gets exactly one verdict and is then closed, outside the lock.
    if (capture.admit) {
        capture.admit->yield(admitted);
        capture.admit->finish();
    }
}

void MicrophoneRebuild::run() {
    while (true) {
        // Each pass starts from an empty Pass; only the failure counts, the last error and the
        // current key carry over from one pass to the next.
        Pass pass;
        if (runPass(pass) == Next::end) {
            return;
        }
    }
}

MicrophoneRebuild::Next MicrophoneRebuild::runPass(Pass& pass) {
    // The order is also a lock protocol. begin, review, retire and makeCapture go on with the lock
    // held, chooseDevice and install go on without it, so a step that is moved or added must keep
    // to what its neighbours expect.
    for (const auto step : {&MicrophoneRebuild::begin, &MicrophoneRebuild::review, &MicrophoneRebuild::retire,
                            &MicrophoneRebuild::chooseDevice, &MicrophoneRebuild::makeCapture,
                            &MicrophoneRebuild::install, &MicrophoneRebuild::startQueued}) {
        if (const Next next = (this->*step)(pass); next != Next::proceed) {
            return next;
        }
    }
    return Next::again;
}

// Takes the lock and the snapshot of the request this pass serves; the level is emitted first, without
// the lock.
MicrophoneRebuild::Next MicrophoneRebuild::begin(Pass& pass) {
    // The previous pass may have ended either way: a superseded retire() or makeCapture() leaves
    // the lock held, while pause() leaves it free.
    if (lock_.owns_lock()) {
        lock_.unlock();
    }
    lock_.lock();
    if (gone()) {
        return Next::end;
    }
    lock_.unlock();
    MicrophoneCallbackWatchdog(state_).check();
    lock_.lock();
    // The session may have ended while the lock was free for the check, so everything is tested
    // again before the hardware is read.
    if (gone() || !state_.session_->hardware || !state_.session_->hardware->rebuild) {
        return Next::end;
    }
    const MicrophoneSessionState::Hardware& hardware = *state_.session_->hardware;
    // A copy, not a reference: later steps compare its request id with the live record to notice a
    // newer request.
    pass.snapshot = *hardware.rebuild;
    pass.capture = hardware.capture;
    if (pass.capture && pass.capture->queued) {
        pass.runFailure = pass.capture->queued->failure();
    }
    return Next::proceed;
}

// Ends the run when the capture failed for good, delivers, or ran out of time; waits while the request
// settles or the installed capture proves itself. Goes on, with the lock held, when a capture must be
// made.
MicrophoneRebuild::Next MicrophoneRebuild::review(Pass& pass) {
    MicrophoneSessionState::Hardware& hardware = *state_.session_->hardware;
    const Request& snapshot = pass.snapshot;
    if (pass.runFailure && !pass.runFailure->isRecoverable()) {
        state_.failSession(std::make_exception_ptr(*pass.runFailure), id_);
        return Next::end;
    }
    // Tested before the deadline, so a capture that delivers at the last moment still counts.
    // Clearing the record lets the next request start a fresh task with a deadline of its own.
    if (hardware.delivered && !snapshot.requested && !pass.runFailure) {
        hardware.rebuild.reset(); // done
        return Next::end;
    }
    const TimePoint now = state_.environment_.clock->now();
    if (now >= snapshot.deadline) {
        state_.failSession(lastError_, id_);
        return Next::end;
    }
    // Sleeps in slices of at most 250 ms, and each new pass reads quietUntil again. With 500 ms
    // left to settle, the run wakes after 250 ms and after 500 ms, and a request that came in
    // between simply prolongs the waiting.
    if (now < snapshot.quietUntil) {
        return pause(std::min(now + MicrophoneSessionState::passInterval, snapshot.quietUntil)) ? Next::again
                                                                                                : Next::end;
    }
    // A pending request needs a new capture however well the present one works, so verification is
    // skipped.
    if (snapshot.requested) {
        return Next::proceed;
    }
    // Verifying the capture this run installed.
    if (verified(pass, now)) {
        return pause(std::min(now + MicrophoneSessionState::passInterval, snapshot.deadline)) ? Next::again
                                                                                              : Next::end;
    }
    // The failure is charged to the device in use, which is what makes choose() turn to another
    // input in this same pass.
    if (currentKey_) {
        ++failures_[*currentKey_];
    }
    if (pass.runFailure) {
        lastError_ = std::make_exception_ptr(*pass.runFailure);
    }
    state_.interrupt("Microphone callbacks stopped");
    return Next::proceed;
}

// Looks at the capture's presence and its progress; a capture in Starting counts as working. With
// the last callback at 10.0 s, it still passes at 10.9 s and fails at 11.0 s, since reaching the 1
// s limit is already a stall.
bool MicrophoneRebuild::verified(const Pass& pass, TimePoint now) const {
    const MicrophoneSessionState::Hardware& hardware = *state_.session_->hardware;
    bool failed = !pass.capture;
    if (const auto* awaiting = std::get_if<MicrophoneSessionState::AwaitingFirst>(&hardware.progress)) {
        failed = failed || now >= awaiting->until;
    } else if (const auto* streaming = std::get_if<MicrophoneSessionState::Streaming>(&hardware.progress)) {
        failed = failed || now - streaming->lastProgress >= MicrophoneSessionState::stallLimit;
    } else if (std::holds_alternative<MicrophoneSessionState::Failed>(hardware.progress)) {
        failed = true;
    }
    return !failed;
}

// Marks the request as being served and stops the session's capture, without the lock.
MicrophoneRebuild::Next MicrophoneRebuild::retire(Pass& pass) {
    MicrophoneSessionState::Hardware& hardware = *state_.session_->hardware;
    // Keeps the request open until install() has a replacement. If this pass fails to make one,
    // the next review() goes straight on to making instead of verifying a capture that is already
    // stopped.
    hardware.rebuild->requested = true;
    hardware.delivered = false;
    if (pass.capture) {
        lock_.unlock();
        state_.stopProducer(*pass.capture, false, QueuedMicrophone::StopReason::cancel);
        // Read again after the stop, because the run may have failed since begin() looked. A
        // failure that cannot be recovered ends the work before another device is tried.
        if (pass.capture->queued) {
            if (const auto failure = pass.capture->queued->failure(); failure && !failure->isRecoverable()) {
                state_.failSession(std::make_exception_ptr(*failure), id_);
                return Next::end;
            }
        }
        lock_.lock();
    }
    if (gone()) {
        return Next::end;
    }
    if (superseded(pass.snapshot)) {
        return Next::again; // the newer request gets its own settle time
    }
    return Next::proceed;
}

// Picks the input to capture from; goes on without the lock.
MicrophoneRebuild::Next MicrophoneRebuild::chooseDevice(Pass& pass) {
    state_.captures_.resetEngineLevel();
    // Copied while the lock is held, since makeCapture() needs it without the lock.
    pass.voiceProcessing = state_.session_->voiceProcessing;
    lock_.unlock();

    const auto candidates =
        RouteMonitor::captureCandidates(*state_.environment_.devices, *state_.environment_.lid);
    if (candidates.empty()) {
        lock_.lock();
        if (gone()) {
            return Next::end;
        }
        // interrupt() needs the lock, and retryLater() gives it up again. The request stays open,
        // so the next pass looks for inputs afresh.
        state_.interrupt("Microphone input unavailable");
        return retryLater(pass);
    }
    // Keys and candidates share their indices, so the index from choose() selects both the device
    // and its key.
    std::vector<std::string> keys;
    for (const auto& candidate : candidates) {
        keys.push_back(deviceKey(candidate));
    }
    const std::size_t chosen = choose(keys);
    pass.device = candidates[chosen];
    pass.key = keys[chosen];
    return Next::proceed;
}

// Makes the capture on the chosen input, without the lock; goes on with the lock held.
MicrophoneRebuild::Next MicrophoneRebuild::makeCapture(Pass& pass) {
    std::exception_ptr makeError;
    try {
        pass.made.emplace(state_.captures_.make(pass.voiceProcessing, *pass.device));
    } catch (...) {
        // Only stored here: judging the error needs the lock, and the lock must not be held during
        // make().
        makeError = std::current_exception();
    }
    lock_.lock();
    // A capture that was made goes on even if the session is gone by now, because install() is the
    // step that stops an unwanted one.
    if (!makeError) {
        return Next::proceed;
    }
    if (gone()) {
        return Next::end;
    }
    if (superseded(pass.snapshot)) {
        return Next::again;
    }
    // Reached only while the request is current, so an attempt that was overtaken does not count
    // against the device.
    ++failures_[pass.key];
    keepError(makeError);
    state_.interrupt("Microphone input unavailable");
    return retryLater(pass);
}

// Installing: the new capture replaces the session's and its generation goes to the fan-out. Goes on,
// without the lock, only for a stream-input capture, which has yet to start.
MicrophoneRebuild::Next MicrophoneRebuild::install(Pass& pass) {
    const platform::Clock& clock = *state_.environment_.clock;
    const Request& snapshot = pass.snapshot;
    const MicrophoneCapture& installed = pass.made->first;
    // The session does not know this capture yet, so a stale one must be stopped here; neither
    // retire() nor the teardown would find it. Apart from cancellation, the next begin() decides
    // whether the run is over.
    if (gone() || superseded(snapshot) || clock.now() >= snapshot.deadline) {
        lock_.unlock();
        state_.stopProducer(installed, false, QueuedMicrophone::StopReason::cancel);
        installed.drain->stop();
        return stop_.stop_requested() ? Next::end : Next::again;
    }
    MicrophoneSessionState::Hardware& live = *state_.session_->hardware;
    const std::optional<MicrophoneCapture> old = live.capture;
    live.capture = installed;
    if (installed.queued) {
        live.progress = MicrophoneSessionState::Starting{};
    } else {
        // An engine already runs, so its time for a first callback starts now: 2 s, or less if the
        // deadline is nearer. With 1.2 s left it gets 1.2 s.
        live.progress = MicrophoneSessionState::AwaitingFirst{
            std::min(snapshot.deadline, clock.now() + MicrophoneSessionState::firstCallbackLimit)};
    }
    live.delivered = false;
    // Cleared under the same lock as the check above, so no request can slip in between and be
    // lost. From here on review() verifies this capture.
    live.rebuild->requested = false;
    // The first capture of a session is never announced.
    std::optional<std::string> routeChange;
    if (old && installed.input) {
        routeChange = installed.input->name;
    }
    // Moves the event stream out of pass.made; the capture beside it stays valid for
    // startQueued().
    state_.session_->generations.yield(MicrophoneSessionState::Generation{
        installed.id, std::move(routeChange), std::move(pass.made->second), installed.admission});
    currentKey_ = pass.key;
    lock_.unlock();
    // The old generation ends here, and the fan-out moves on to the new one.
    if (old) {
        old->drain->stop();
    }
    if (!installed.queued) {
        return Next::again; // an engine runs already; the next pass verifies it
    }
    return Next::proceed;
}

// Starting an audio-queue capture, and settling its gate for the fan-out however the start went.
MicrophoneRebuild::Next MicrophoneRebuild::startQueued(Pass& pass) {
    const platform::Clock& clock = *state_.environment_.clock;
    const Request& snapshot = pass.snapshot;
    const MicrophoneCapture& installed = pass.made->first;
    lock_.lock();
    // The session may have ended since install() released the lock. The generation is already with
    // the fan-out, so its gate still needs a verdict.
    if (gone()) {
        lock_.unlock();
        admit(installed, snapshot);
        return Next::end;
    }
    lock_.unlock();
    // A start still under way at the deadline must not leave the run running.
    const auto run = installed.queued;
    // Holds the clock and the run itself rather than this object. It acts only if the sleep
    // reaches the deadline, not when settleStart cancels it.
    const MicrophoneSessionState::Task watchdog = platform::Task::start(
        [clock = state_.environment_.clock, run, deadline = snapshot.deadline](std::stop_token watch) {
            if (clock->sleepUntil(deadline, watch)) {
                run->requestStop(QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::cancel));
            }
        });
    std::exception_ptr startError;
    try {
        state_.queuedMicrophone_.start(run, stop_);
    } catch (...) {
        startError = std::current_exception();
    }
    // Call it without the lock, as admit() takes it. The watchdog is cancelled first; left
    // running, it would stop a well started run at the deadline.
    const auto settleStart = [&] {
        watchdog->cancel();
        admit(installed, snapshot);
    };
    lock_.lock();
    if (!startError) {
        if (gone() || superseded(snapshot)) {
            lock_.unlock();
            settleStart();
            return stop_.stop_requested() ? Next::end : Next::again;
        }
        // The time for a first callback counts from the end of the start, so a slow start does not
        // use it up.
        state_.session_->hardware->progress = MicrophoneSessionState::AwaitingFirst{
            std::min(snapshot.deadline, clock.now() + MicrophoneSessionState::firstCallbackLimit)};
        lock_.unlock();
        MicrophoneCallbackWatchdog(state_).check();
        settleStart();
        return Next::again;
    }
    if (gone()) {
        lock_.unlock();
        settleStart();
        return Next::end;
    }
    // The error of an overtaken start is neither kept nor reported; the newer request gets its own
    // attempt.
    if (superseded(snapshot)) {
        lock_.unlock();
        settleStart();
        return Next::again;
    }
    keepError(startError);
    if (isFatal(startError)) {
        state_.failSession(startError, id_);
        lock_.unlock();
        settleStart();
        return Next::end;
    }
    state_.interrupt("Microphone input unavailable");
    // The failed attempt is not counted here. In the next pass verified() sees Failed, and
    // review() then adds one to the device's count; counting it here as well would use up both of
    // the preferred device's attempts at once.
    state_.session_->hardware->progress = MicrophoneSessionState::Failed{};
    // Must come before settleStart(), because pause() is what releases the lock.
    const bool waited =
        pause(std::min(clock.now() + MicrophoneSessionState::passInterval, snapshot.deadline));
    settleStart();
    return (!waited || stop_.stop_requested()) ? Next::end : Next::again;
}

// Enter with the lock held, since pause() unlocks it. With 100 ms left the wait is 100 ms, and the
// next review() then fails the session with the last error.
MicrophoneRebuild::Next MicrophoneRebuild::retryLater(const Pass& pass) {
    const TimePoint until = std::min(state_.environment_.clock->now() + MicrophoneSessionState::passInterval,
                                     pass.snapshot.deadline);
    return pause(until) ? Next::again : Next::end;
}

void MicrophoneRebuild::keepError(const std::exception_ptr& error) {
    lastError_ = platform::isCancellation(error)
                     ? std::make_exception_ptr(MicrophoneStartError::unavailableInput())
                     : error;
}

} // namespace tamsel
