// Sessions, consumers, the fan-out of a session's generations, rebuild requests, the hardware of a
// session (its monitor and the task of its callback watchdog) and the end of a session.
#include "Audio/Microphone/Microphone.h"

#include <algorithm>

#include "Audio/Capture/PermissionRequired.h"
#include "Audio/Microphone/MicrophoneCallbackWatchdog.h"
#include "Audio/Microphone/MicrophoneEngineStream.h"
#include "Audio/Microphone/MicrophoneRebuild.h"

namespace tamsel {

Microphone::Environment Microphone::Environment::system() {
    return {platform::SystemClock::shared(), platform::AudioDevices::system(),
            platform::LidState::installed(), platform::Permissions::system()};
}

Microphone& Microphone::shared() {
    // Never destroyed: capture may still be running while the process exits.
    static Microphone* const instance = new Microphone(Environment::system());
    return *instance;
}

Microphone::Microphone(Environment environment)
    : environment_(std::move(environment)), queuedMicrophone_(environment_.devices, environment_.clock),
      captures_(environment_.devices, environment_.clock, environment_.permissions,
                [this](const platform::UUID& captureID) {
                    helpers_.run([this, captureID] { configurationChanged(captureID); });
                }) {}

Microphone::~Microphone() {
    stop();
    // Helpers may still be finishing a failed session or passing on a notice.
    helpers_.waitForAll();
}

bool Microphone::isCurrent(const platform::UUID& id) const {
    return session_ && session_->id == id;
}

Microphone::State Microphone::state() const {
    std::lock_guard lock(mutex_);
    return session_ ? State::running(session_->voiceProcessing) : State::idle();
}

AudioEventStream Microphone::start(bool voiceProcessing) {
    return startSession(voiceProcessing).events;
}

Microphone::SessionStart Microphone::startSession(bool voiceProcessing) {
    const auto refuseIfBusy = [&] {
        if (session_ || teardown_) {
            throw StartError::alreadyRunning();
        }
    };
    {
        std::lock_guard lock(mutex_);
        refuseIfBusy();
    }
    const platform::UUID id = platform::UUID::random();
    switch (environment_.permissions->microphoneAuthorization()) {
    case platform::CaptureAuthorization::authorized:
        break;
    case platform::CaptureAuthorization::notDetermined:
        if (!environment_.permissions->requestMicrophoneAccess()) {
            throw PermissionRequired(Permission::microphone);
        }
        break;
    default:
        throw PermissionRequired(Permission::microphone);
    }
    {
        // Another session may have opened while the question was open.
        std::lock_guard lock(mutex_);
        refuseIfBusy();
    }
    // The monitor subscribes with the server, so it is made outside the lock and given up if another
    // session got in meanwhile.
    auto monitor = std::make_shared<RouteMonitor>(environment_.devices, environment_.lid);
    RouteMonitor::RouteStream routes = monitor->changes();
    auto [generations, producer] = GenerationStream::makeStream(platform::BufferingPolicy::unbounded());

    std::unique_lock lock(mutex_);
    if (session_ || teardown_) {
        lock.unlock();
        monitor->stop();
        throw StartError::alreadyRunning();
    }
    Hardware hardware = openHardware(id, std::move(monitor), std::move(routes));
    session_.emplace(
        Session{id, voiceProcessing, producer, std::move(hardware), nullptr, std::nullopt, false});
    AudioEventStream events = attachFanning(std::move(generations), id);
    // The first capture is made by a rebuild, without settle time; nothing arrives before it.
    scheduleRebuild(std::nullopt, false);
    return {id, std::move(events)};
}

AudioEventStream Microphone::attach() {
    std::lock_guard lock(mutex_);
    // Once a failed capture has ended the consumers, a newcomer would only wait for the teardown.
    if (!session_ || teardown_ || session_->consumersFinished) {
        throw StartError::notRunning();
    }
    std::optional<AudioEvent> first;
    if (session_->interruption) {
        first = AudioEvent::interrupted(*session_->interruption);
    }
    return consumers_->add(std::move(first));
}

AudioEventStream Microphone::attachFanning(GenerationStream stream, const platform::UUID& id) {
    AudioEventStream events = consumers_->add();
    auto generations = std::make_shared<GenerationStream>(std::move(stream));
    fanoutTask_ = platform::Task::start(
        [this, generations, id](std::stop_token stop) { fanout(*generations, id, stop); });
    return events;
}

void Microphone::fanout(GenerationStream& generations, const platform::UUID& id, std::stop_token stop) {
    while (true) {
        std::optional<Generation> generation = generations.next(stop);
        if (!generation) {
            // Only end() finishes the generation stream.
            std::lock_guard lock(mutex_);
            if (isCurrent(id)) {
                session_->consumersFinished = true;
                consumers_->finishAll(session_->failure);
            }
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (!isCurrent(id)) {
                return;
            }
        }
        if (generation->admission) {
            const std::optional<bool> admitted = generation->admission->next(stop);
            if (!admitted || !*admitted) {
                continue; // dropped unread
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (!isCurrent(id)) {
                return;
            }
            if (generation->routeChange) {
                consumers_->yield(AudioEvent::routeChanged(*generation->routeChange));
            }
        }
        try {
            while (std::optional<AudioEvent> event = generation->events.next(stop)) {
                std::lock_guard lock(mutex_);
                if (!isCurrent(id)) {
                    return;
                }
                forward(*event, *generation);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            {
                std::lock_guard lock(mutex_);
                if (!isCurrent(id)) {
                    return;
                }
                session_->consumersFinished = true;
                consumers_->finishAll(error);
            }
            helpers_.run([this, error, id] { end(error, id); });
            return;
        }
        if (stop.stop_requested()) {
            return;
        }
    }
}

void Microphone::forward(const AudioEvent& event, const Generation& generation) {
    consumers_->yield(event);
    if (!session_->hardware) {
        return;
    }
    Hardware& hardware = *session_->hardware;
    // A rebuild past its deadline is giving up; nothing counts as delivered any more.
    if (hardware.rebuild && environment_.clock->now() >= hardware.rebuild->deadline) {
        return;
    }
    const AudioChunk* chunk = event.chunkIfAny();
    if (!chunk || chunk->samples.empty() || teardown_ || !hardware.capture ||
        hardware.capture->id != generation.id) {
        return;
    }
    if (hardware.capture->queued && hardware.capture->queued->failure()) {
        return;
    }
    if (hardware.rebuild && hardware.rebuild->requested) {
        return;
    }
    hardware.delivered = true;
    if (session_->interruption) {
        session_->interruption.reset();
        consumers_->yield(AudioEvent::resumed());
    }
}

void Microphone::stop() {
    end(nullptr);
}

void Microphone::stop(const platform::UUID& sessionID) {
    end(nullptr, sessionID);
}

void Microphone::end(std::exception_ptr error, std::optional<platform::UUID> onlyID) {
    std::unique_lock lock(mutex_);
    if (onlyID && !isCurrent(*onlyID)) {
        return;
    }
    if (teardown_) {
        // A second caller waits for the same teardown and does nothing else.
        const auto teardown = teardown_;
        lock.unlock();
        teardown->wait();
        return;
    }
    if (!session_) {
        return;
    }
    Session& session = *session_;
    std::exception_ptr failure = error;
    if (!failure && session.interruption) {
        failure = std::make_exception_ptr(StartError::unavailableInput());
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
    std::optional<Session> ended = std::move(session_);
    session_.reset();
    fanoutTask_.reset();
    teardown_.reset();
    lock.unlock();
    ended.reset();
    teardown->deliver(true);
}

void Microphone::runTeardown(const Session& session, std::exception_ptr failure, std::exception_ptr error,
                             Task fanout) {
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
        std::optional<Capture> capture;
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
    if (fanout) {
        fanout->wait();
    }
}

void Microphone::configurationChanged(const platform::UUID& captureID) {
    std::lock_guard lock(mutex_);
    if (!session_ || !session_->hardware || !session_->hardware->capture) {
        return;
    }
    const Capture& capture = *session_->hardware->capture;
    // A notice from an engine that has been replaced since changes nothing.
    if (capture.engine && capture.id == captureID) {
        scheduleRebuild("Microphone configuration changed", true);
    }
}

void Microphone::routeChanged(const platform::UUID& id) {
    std::unique_lock lock(mutex_);
    if (!isCurrent(id) || !session_->hardware) {
        return;
    }
    // Whether the change leaves the running capture alone: it must be settled, not asked to stop, and
    // still on the first candidate.
    const auto settled = [&](const Hardware& hardware) {
        return hardware.capture && !hardware.rebuild &&
               (!hardware.capture->queued ||
                !hardware.capture->queued->cancelled.load(std::memory_order_acquire));
    };
    if (settled(*session_->hardware)) {
        const platform::UUID captureID = session_->hardware->capture->id;
        lock.unlock();
        const auto candidates = RouteMonitor::captureCandidates(*environment_.devices, *environment_.lid);
        lock.lock();
        if (!isCurrent(id) || !session_->hardware) {
            return;
        }
        const Hardware& hardware = *session_->hardware;
        if (settled(hardware) && hardware.capture->id == captureID) {
            const std::optional<RouteMonitor::Device> first =
                candidates.empty() ? std::nullopt : std::optional(candidates.front());
            if (hardware.capture->input == first) {
                return;
            }
        }
    }
    scheduleRebuild("Microphone input changed", true);
}

void Microphone::interrupt(const std::string& reason) {
    // The first reason stays in force until the capture delivers again.
    if (!session_ || session_->interruption) {
        return;
    }
    session_->interruption = reason;
    consumers_->yield(AudioEvent::interrupted(reason));
}

void Microphone::scheduleRebuild(std::optional<std::string> reason, bool settle) {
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
    const TimePoint quiet =
        environment_.clock->now() + (settle ? settleTime : platform::Clock::Duration::zero());
    if (!hardware.rebuild) {
        Rebuild record;
        record.deadline = quiet + rebuildLimit;
        record.quietUntil = quiet;
        record.requested = true;
        record.requestID = platform::UUID::random();
        const platform::UUID id = session_->id;
        record.task = platform::Task::start(
            [this, id](std::stop_token stop) { MicrophoneRebuild(*this, id, std::move(stop)).run(); });
        hardware.rebuild = std::move(record);
        return;
    }
    // Coalesced: one task per record; later requests only push the settle time, never past the deadline.
    Rebuild& pending = *hardware.rebuild;
    pending.quietUntil = std::min(pending.deadline, quiet);
    pending.requested = true;
    pending.requestID = platform::UUID::random();
}

void Microphone::failSession(std::exception_ptr error, const platform::UUID& id) {
    helpers_.run([this, error, id] {
        {
            std::lock_guard lock(mutex_);
            if (!isCurrent(id) || teardown_) {
                return;
            }
        }
        end(error, id);
    });
}

bool Microphone::authorized() const {
    return environment_.permissions->microphoneAuthorization() == platform::CaptureAuthorization::authorized;
}

Microphone::Hardware Microphone::openHardware(const platform::UUID& id, std::shared_ptr<RouteMonitor> monitor,
                                              RouteMonitor::RouteStream routes) {
    auto stream = std::make_shared<RouteMonitor::RouteStream>(std::move(routes));
    Hardware hardware;
    hardware.monitor = std::move(monitor);
    // Every element, a device or none alike, asks whether the route still fits.
    hardware.routeTask = platform::Task::start([this, stream, id](std::stop_token stop) {
        while (stream->next(stop)) {
            routeChanged(id);
        }
    });
    hardware.levelTask =
        platform::Task::start([this](std::stop_token stop) { MicrophoneCallbackWatchdog(*this).run(stop); });
    return hardware;
}

Microphone::LevelStream Microphone::level() {
    return levels_->open();
}

bool Microphone::wait(TimePoint until, std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    if (!environment_.clock->sleepUntil(until, stop)) {
        return false;
    }
    return !stop.stop_requested();
}

void Microphone::stopProducer(const Capture& capture, bool keepPrepared,
                              QueuedMicrophone::StopReason reason) {
    if (capture.queued) {
        capture.queued->requestStop(QueuedMicrophone::storedValue(reason));
        queuedMicrophone_.stop(capture.queued, keepPrepared, reason);
    }
    if (capture.engine) {
        capture.engine->stop();
    }
}

void Microphone::prepare() {
    {
        std::lock_guard lock(mutex_);
        if (session_ || teardown_) {
            return;
        }
    }
    if (!authorized()) {
        return;
    }
    const auto candidates = RouteMonitor::captureCandidates(*environment_.devices, *environment_.lid);
    if (candidates.empty()) {
        return;
    }
    const auto uid = RouteMonitor::inputUID(candidates.front(), *environment_.devices);
    if (!uid) {
        return;
    }
    try {
        queuedMicrophone_.prepare(*uid);
    } catch (...) {
        // Preparing only saves time later; a failure shows up, if at all, when capture starts.
    }
}

namespace {

const char* describe(MicrophoneStartError::Kind kind) {
    switch (kind) {
    case MicrophoneStartError::Kind::alreadyRunning:
        return "Microphone capture is already running.";
    case MicrophoneStartError::Kind::unavailableInput:
        return "Microphone input is unavailable.";
    case MicrophoneStartError::Kind::notRunning:
        return "Microphone capture has stopped.";
    }
    return "";
}

} // namespace

MicrophoneStartError::MicrophoneStartError(Kind kind) : platform::Error(describe(kind)), kind_(kind) {}

} // namespace tamsel
