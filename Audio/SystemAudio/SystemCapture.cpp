/*
 * Runs one capture as a chain of sessions whose events all go into a single consumer stream.
 * start() opens that stream, startInitial() installs the first session, and watch() then polls the
 * session's callback count and hands a stalled one to recover(). Each install starts a forward()
 * task that moves events from the session's drain to the consumer. One mutex guards the shared
 * state; run_ tells captures apart and generation_ tells sessions apart, so a task that waited can
 * see that it is out of date. Teardown goes through end(), which waits for the start, the watch
 * and the reader before it finishes the stream.
 */
#include "Audio/SystemAudio/SystemCapture.h"

#include <variant>

#include "Audio/Capture/CaptureStreamError.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Foundation/CancellationError.h"

namespace tamsel {
namespace {

// The back end to try after `backend`: the screen after the tap, the tap after anything else.
SystemCaptureBackend other(SystemCaptureBackend backend) {
    return backend == SystemCaptureBackend::processTap ? SystemCaptureBackend::screenCapture
                                                       : SystemCaptureBackend::processTap;
}

// Yields to the consumer; a full stream loses the event and ends the capture, a finished one means
// nobody listens any more.
void yieldOrThrow(const AudioEventStream::Continuation& continuation, AudioEvent event) {
    const auto result = continuation.yield(std::move(event));
    // A terminated stream is tested for first, because it is not enqueued either and would
    // otherwise be reported as an overflow.
    if (std::holds_alternative<platform::YieldTerminated>(result)) {
        throw platform::CancellationError();
    }
    if (!std::holds_alternative<platform::YieldEnqueued>(result)) {
        throw CaptureStreamError::bufferOverflow();
    }
}

} // namespace

SystemCapture::Environment SystemCapture::Environment::system() {
    // Limits measured while the computer sleeps still count, so a capture that went silent across a
    // suspend is rebuilt at the first pass after it.
    return {platform::ContinuousClock::shared(), platform::AudioDevices::system(),
            platform::Permissions::system()};
}

// lastError_ starts with a real error because recover() may rethrow it, and rethrowing a null
// exception_ptr is undefined.
SystemCapture::SystemCapture(Environment environment)
    : environment_(std::move(environment)),
      flags_(Flags::makeStream(platform::BufferingPolicy::bufferingNewest(1))),
      installedAt_(environment_.clock->now()),
      lastError_(std::make_exception_ptr(SystemCaptureError::callbacksStopped())) {}

SystemCapture::~SystemCapture() {
    stop();
    // stop() can return while a helper from failLater() has yet to run end() on this object, so
    // the helpers must finish before the members are destroyed.
    helpers_.waitForAll();
}

SystemCapture::State SystemCapture::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

AudioEventStream SystemCapture::start() {
    std::int64_t run = 0;
    std::stop_token cancelled;
    std::optional<AudioEventStream> events;
    {
        std::lock_guard lock(mutex_);
        // A capture that is still being torn down also refuses a new start, since end() goes on
        // using its session and continuation after it has released the lock.
        if (active_ || tearingDown_ || session_ || starting_ || state_.running) {
            throw SystemCaptureError::alreadyRunning();
        }
        active_ = true;
        terminalError_ = nullptr;
        attempts_ = 0;
        receivedChunk_ = screenPermissionAttempted_ = interrupted_ = false;
        recoveryGeneration_.reset();
        // The new number turns late end() and failLater() calls of an earlier capture into no-ops,
        // as both compare it first.
        run = ++run_;
        // Keeping the oldest events means that a full buffer refuses the new one, which
        // yieldOrThrow() then reports as an overflow.
        auto [stream, continuation] = AudioEventStream::makeStream(
            platform::BufferingPolicy::bufferingOldest(CaptureDrain::streamLimit));
        events.emplace(std::move(stream));
        continuation_.emplace(std::move(continuation));
        starting_ = true;
        // A stop request cannot be withdrawn, so each start needs a fresh source.
        beginning_ = std::stop_source();
        cancelled = beginning_.get_token();
    }
    std::exception_ptr failure;
    try {
        // Runs without the lock because making a session can take seconds; meanwhile starting_
        // keeps other starts out and holds up end().
        startInitial(run, cancelled);
    } catch (...) {
        failure = std::current_exception();
    }
    bool endHere = false;
    {
        std::lock_guard lock(mutex_);
        // end() waits for this flag, so it is cleared on success and failure alike.
        starting_ = false;
        changed_.notify_all();
        if (!failure) {
            if (isCurrent(run)) {
                // Checking the run and storing the task under one lock means that end() either
                // finds this watch in heartbeat_ or has already made the run inactive, in which
                // case none is started.
                heartbeat_ = platform::Task::start([this, run](std::stop_token stop) { watch(run, stop); });
                return std::move(*events);
            }
            // The teardown that made the capture inactive finishes the stream.
            failure = std::make_exception_ptr(platform::CancellationError());
        } else {
            endHere = run_ == run && !tearingDown_;
        }
    }
    if (endHere) {
        // The error passed is null because the caller gets the failure from the rethrow below and
        // the stream was never handed out.
        end(nullptr, run);
    }
    std::rethrow_exception(failure);
}

void SystemCapture::startInitial(std::int64_t run, std::stop_token stop) {
    Session session;
    try {
        session = makeSession(SystemCaptureBackend::processTap, true, stop);
    } catch (const PermissionRequired&) {
        // A missing permission ends the start at once; any other tap failure leads to the screen
        // session as long as the run is current.
        throw;
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            // A tap attempt cancelled by end() lands here too and must not go on to open a screen
            // session.
            if (!isCurrent(run)) {
                throw platform::CancellationError();
            }
        }
        logger_.error("process tap failed; falling back to ScreenCaptureKit");
        session = makeSession(SystemCaptureBackend::screenCapture, true, stop);
    }
    {
        std::lock_guard lock(mutex_);
        if (isCurrent(run)) {
            install(session, run);
            return;
        }
    }
    // The run ended while the session was being made. It was never installed, so end() cannot see
    // it and it has to be stopped here.
    session->stopProducer();
    throw platform::CancellationError();
}

// Only the tap skips the permission gate, and only the tap attempt can be cancelled through
// `stop`. Any other back end value gives a screen session.
SystemCapture::Session SystemCapture::makeSession(SystemCaptureBackend backend, bool prompt,
                                                  std::stop_token stop) {
    if (backend == SystemCaptureBackend::processTap) {
        return createTapSessionBeforeTimeout(stop);
    }
    passPermissionGate(prompt);
    return SystemAudioSession::makeScreen(environment_.devices);
}

void SystemCapture::passPermissionGate(bool prompt) {
    bool mayRequest = true;
    {
        std::lock_guard lock(mutex_);
        if (!prompt) {
            // A rebuild may ask the user only if this capture has had no chunk and has not been
            // through the gate before. After a tap that never delivered, the first screen rebuild
            // may ask and the second may not.
            mayRequest = !receivedChunk_ && !screenPermissionAttempted_;
        }
        screenPermissionAttempted_ = true;
    }
    auto& permissions = *environment_.permissions;
    const bool granted =
        permissions.screenCaptureAccess() || (mayRequest && permissions.requestScreenCaptureAccess());
    if (!granted) {
        throw PermissionRequired(Permission::systemAudio);
    }
}

void SystemCapture::install(const Session& session, std::int64_t run) {
    const std::int64_t generation = ++generation_;
    // Only a session built during an interruption may announce the resumption; for a first session
    // this stays empty.
    recoveryGeneration_ = interrupted_ ? std::optional(generation) : std::nullopt;
    session_ = session;
    installedAt_ = environment_.clock->now();
    state_.running = session->backend();
    auto events = std::make_shared<AudioEventStream>(session->drain().start());
    // The reader may take an event at once, but it needs the mutex held here to pass it on, so it
    // finds the generation and session already set.
    reader_ = platform::Task::start(
        [this, events, run, generation](std::stop_token stop) { forward(*events, run, generation, stop); });
    // If this throws, session_ and reader_ are already stored, so the end() that follows can close
    // them.
    session->install();
}

void SystemCapture::forward(AudioEventStream& events, std::int64_t run, std::int64_t generation,
                            std::stop_token stop) {
    while (true) {
        std::optional<AudioEvent> event;
        try {
            event = events.next(stop);
        } catch (...) {
            std::lock_guard lock(mutex_);
            failLater(std::current_exception(), run);
            return;
        }
        // The end of a session's events is not a failure: closeGeneration() retires a reader
        // without ending the capture.
        if (!event) {
            return;
        }
        std::lock_guard lock(mutex_);
        // A reader whose session has been replaced drops its event and leaves.
        if (run_ != run || generation_ != generation) {
            return;
        }
        try {
            if (!continuation_) {
                throw platform::CancellationError();
            }
            // Must be asked before the event is moved from.
            const bool isChunk = event->chunkIfAny() != nullptr;
            yieldOrThrow(*continuation_, std::move(*event));
            if (!isChunk) {
                continue;
            }
            receivedChunk_ = true;
            // A chunk ends an interruption only if it comes from the session built for the
            // recovery, and that session has counted a callback and shows no fault. The consumer
            // gets the chunk first and the resumed event after it.
            if (active_ && interrupted_ && recoveryGeneration_ == generation && session_ &&
                session_->callbacks() >= 1 && !session_->faulted()) {
                emit(AudioEvent::resumed());
                interrupted_ = false;
                // Gives the next stall its full three attempts again.
                attempts_ = 0;
                flags_.second.yield(false);
                logger_.notice("system audio resumed on generation {}", platform::log::pub(generation));
            }
        } catch (...) {
            failLater(std::current_exception(), run);
            return;
        }
    }
}

void SystemCapture::emit(AudioEvent event) {
    if (!continuation_) {
        throw platform::CancellationError();
    }
    yieldOrThrow(*continuation_, std::move(event));
}

void SystemCapture::failLater(std::exception_ptr error, std::int64_t run) {
    if (run_ != run) {
        return;
    }
    // The first error wins. It is recorded at once, under the caller's lock, so a stop() that gets
    // to end() before the helper still finishes the stream with it.
    if (!terminalError_) {
        terminalError_ = error;
    }
    // Ending the capture waits for the forwarder and the watch, so neither may run it itself.
    helpers_.run([this, error, run] { end(error, run); });
}

void SystemCapture::watch(std::int64_t run, std::stop_token stop) {
    std::int64_t tracked = 0;
    std::int64_t lastCount = 0;
    TimePoint lastProgress = environment_.clock->now();
    {
        std::lock_guard lock(mutex_);
        tracked = generation_;
    }
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (!isCurrent(run) || stop.stop_requested()) {
                return;
            }
        }
        if (!environment_.clock->sleepFor(watchInterval, stop)) {
            return;
        }
        Session session;
        TimePoint installedAt;
        bool interrupted = false;
        {
            std::lock_guard lock(mutex_);
            if (!isCurrent(run) || !session_) {
                return;
            }
            // A rebuilt session is judged from zero callbacks and its own install time, not by the
            // progress of the one before.
            if (generation_ != tracked) {
                tracked = generation_;
                lastCount = 0;
                lastProgress = installedAt_;
            }
            session = session_;
            installedAt = installedAt_;
            interrupted = interrupted_;
        }
        const TimePoint now = environment_.clock->now();
        const std::int64_t count = session->callbacks();
        if (count != lastCount) {
            lastProgress = now;
            lastCount = count;
        }
        // A session is rebuilt if 2 s after its install it has no callback or the interruption
        // still lasts, if it has a fault, or if its count stands still for 2 s while output plays.
        // With one look a second, a session that never calls back is passed over at about 1 s and
        // rebuilt at about 2 s.
        const bool rebuild =
            ((count == 0 || interrupted) && now - installedAt >= stallLimit) || session->refreshFault() ||
            (now - lastProgress >= stallLimit && SystemAudioSession::outputIsPlaying(*environment_.devices));
        if (!rebuild) {
            continue;
        }
        SystemCaptureBackend preferred = session->backend();
        try {
            {
                std::lock_guard lock(mutex_);
                // Zero means that no rebuild was tried since the start or the last resumption, so
                // an older failure is not reported for this stall.
                if (attempts_ == 0) {
                    lastError_ = std::make_exception_ptr(SystemCaptureError::callbacksStopped());
                }
                announceInterruption();
                // A tap that worked and then stalled is first rebuilt as a tap, while a session
                // that never called back goes to the screen. Once attempts have been made, the
                // back end switches.
                if (attempts_ > 0) {
                    preferred = other(session->backend());
                } else if (count == 0) {
                    preferred = SystemCaptureBackend::screenCapture;
                }
            }
            recover(preferred, run, stop);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (isCurrent(run)) {
                failLater(std::current_exception(), run);
            }
            return;
        }
    }
}

// Needs the lock held. Clearing recoveryGeneration_ keeps a late chunk of the stalled session from
// announcing a resumption.
void SystemCapture::announceInterruption() {
    if (interrupted_) {
        return;
    }
    interrupted_ = true;
    recoveryGeneration_.reset();
    logger_.notice("system audio stalled; rebuilding");
    flags_.second.yield(true);
    emit(AudioEvent::interrupted(interruptionReason));
}

void SystemCapture::recover(SystemCaptureBackend preferred, std::int64_t run, std::stop_token stop) {
    closeGeneration();
    SystemCaptureBackend backend = preferred;
    while (true) {
        std::int64_t attempts = 0;
        {
            std::lock_guard lock(mutex_);
            // attempts_ carries over between calls until a chunk resumes the sound, so a rebuilt
            // session that stalls again draws on the same three attempts.
            if (!isCurrent(run) || stop.stop_requested() || attempts_ >= attemptLimit) {
                std::rethrow_exception(lastError_);
            }
            attempts = attempts_;
        }
        if (attempts > 0) {
            // The pause grows with the count: none before the first attempt, 250 ms before the
            // second, 500 ms before the third.
            if (!environment_.clock->sleepFor(attempts * attemptPause, stop)) {
                throw platform::CancellationError();
            }
            std::lock_guard lock(mutex_);
            if (!isCurrent(run)) {
                throw platform::CancellationError();
            }
        }
        {
            std::lock_guard lock(mutex_);
            // Counted before the session is made, so one that installs but never delivers costs an
            // attempt too.
            ++attempts_;
        }
        Session session;
        try {
            session = makeSession(backend, false, stop);
        } catch (...) {
            std::lock_guard lock(mutex_);
            lastError_ = std::current_exception();
            backend = other(backend);
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            if (isCurrent(run) && !stop.stop_requested()) {
                install(session, run);
                return;
            }
            // The next pass finds the run over and rethrows this, once the unused session has been
            // stopped below.
            lastError_ = std::make_exception_ptr(platform::CancellationError());
        }
        session->stopProducer();
    }
}

// Works on copies because forward() takes the mutex for each event, so waiting for the reader with
// the lock held would deadlock.
void SystemCapture::closeGeneration() {
    Session session;
    Task reader;
    {
        std::lock_guard lock(mutex_);
        session = session_;
        reader = reader_;
    }
    if (!session) {
        return;
    }
    session->stopProducer();
    session->drain().stop();
    // A task that waited for itself would never return.
    if (reader && !reader->isCurrent()) {
        reader->wait();
    }
    std::lock_guard lock(mutex_);
    if (session_ == session) {
        session_.reset();
        reader_.reset();
    }
}

void SystemCapture::stop() {
    std::int64_t run = 0;
    {
        std::lock_guard lock(mutex_);
        // Fixing the run number first means that a capture started later is left alone by this
        // call.
        run = run_;
    }
    end(nullptr, run);
}

void SystemCapture::end(std::exception_ptr error, std::int64_t run) {
    Task heartbeat;
    {
        std::unique_lock lock(mutex_);
        if (run_ != run) {
            return;
        }
        if (!terminalError_) {
            terminalError_ = error;
        }
        // One caller does the teardown; others wait for it here, so each returns only when it is
        // done.
        if (tearingDown_) {
            changed_.wait(lock, [this] { return !tearingDown_; });
            return;
        }
        if (!active_ && !starting_ && !session_) {
            return;
        }
        // Makes isCurrent() false before any waiting, which turns away a session that is about to
        // be installed.
        active_ = false;
        tearingDown_ = true;
        if (heartbeat_) {
            heartbeat_->cancel();
        }
        heartbeat = heartbeat_;
        // A start still making its first session gives up waiting for a tap, finds the capture inactive
        // and stops whatever session it made.
        beginning_.request_stop();
        // The wait releases the mutex, which start() needs in order to clear starting_.
        changed_.wait(lock, [this] { return !starting_; });
    }
    // The watch goes first, as its recover() may be closing the same session.
    if (heartbeat && !heartbeat->isCurrent()) {
        heartbeat->wait();
    }
    closeGeneration();
    std::lock_guard lock(mutex_);
    // The reader has ended by now, so nothing is yielded after the finish.
    if (continuation_) {
        if (terminalError_) {
            continuation_->finish(terminalError_);
        } else {
            continuation_->finish();
        }
        continuation_.reset();
    }
    flags_.second.finish();
    heartbeat_.reset();
    state_ = State::idle();
    // Lowered in the same locked stretch that resets the rest, so a new start() finds the capture
    // fully idle.
    tearingDown_ = false;
    changed_.notify_all();
}

bool SystemCapture::isPermitted(platform::AudioDevices& devices) {
    return SystemAudioSession::canRecord(devices);
}

SystemCapture::Session SystemCapture::createTapSessionBeforeTimeout(std::stop_token stop) {
    const auto deadline = environment_.clock->now() + tapStartLimit;
    // The first outcome wins: the tap (or its error), or the waiter giving up. A tap that loses is torn
    // down by its maker.
    auto outcome = std::make_shared<platform::OneShot<Session>>();
    // Ends the wait for the limit early: the tap's outcome is in, or the caller gave up.
    std::stop_source wake;
    std::stop_callback cancelled(stop, [&wake] { wake.request_stop(); });

    // Making a tap makes blocking server calls; it runs on a thread of its own so that the limit can be
    // judged while it runs.
    const auto creating =
        platform::Task::start([devices = environment_.devices, outcome, wake](std::stop_token) mutable {
            try {
                auto session = SystemAudioSession::makeTap(devices);
                if (!outcome->deliver(session)) {
                    session->stopProducer();
                }
            } catch (...) {
                outcome->fail(std::current_exception());
            }
            wake.request_stop();
        });

    const bool limitReached = environment_.clock->sleepUntil(deadline, wake.get_token());
    // Has no effect if the tap's outcome came first. A tap made after 2.9 s is returned; one made
    // after 3.5 s is stopped by its maker, and the caller gets tapStartTimedOut at about 3.5 s.
    outcome->fail(limitReached ? std::make_exception_ptr(SystemCaptureError::tapStartTimedOut())
                               : std::make_exception_ptr(platform::CancellationError()));
    // Whatever the outcome, the attempt ends first: a late tap is gone by the time the caller hears.
    creating->wait();
    return *outcome->wait();
}

} // namespace tamsel
