// Sessions, consumers, the fan-out of a session's generations, route changes and the hardware of a
// session (its monitor and the task of its callback watchdog).
#include "Audio/Microphone/Microphone.h"

#include "Audio/Capture/PermissionRequired.h"
#include "Audio/Microphone/MicrophoneCallbackWatchdog.h"
#include "Audio/Microphone/MicrophoneRebuild.h"

namespace tamsel {

Microphone& Microphone::shared() {
    // Never destroyed: capture may still be running while the process exits.
    static Microphone* const instance = new Microphone(MicrophoneEnvironment::system());
    return *instance;
}

Microphone::Microphone(MicrophoneEnvironment environment)
    : state_(std::move(environment), [this](const platform::UUID& sessionID, std::stop_token stop) {
          MicrophoneRebuild(state_, sessionID, std::move(stop)).run();
      }) {}

Microphone::~Microphone() {
    stop();
    // Helpers may still be finishing a failed session or passing on a notice.
    state_.helpers_.waitForAll();
}

Microphone::State Microphone::state() const {
    std::lock_guard lock(state_.mutex_);
    return state_.session_ ? State::running(state_.session_->voiceProcessing) : State::idle();
}

AudioEventStream Microphone::start(bool voiceProcessing) {
    return startSession(voiceProcessing).events;
}

Microphone::SessionStart Microphone::startSession(bool voiceProcessing) {
    const auto refuseIfBusy = [&] {
        if (state_.session_ || state_.teardown_) {
            throw MicrophoneStartError::alreadyRunning();
        }
    };
    {
        std::lock_guard lock(state_.mutex_);
        refuseIfBusy();
    }
    const platform::UUID id = platform::UUID::random();
    switch (state_.environment_.permissions->microphoneAuthorization()) {
    case platform::CaptureAuthorization::authorized:
        break;
    case platform::CaptureAuthorization::notDetermined:
        if (!state_.environment_.permissions->requestMicrophoneAccess()) {
            throw PermissionRequired(Permission::microphone);
        }
        break;
    default:
        throw PermissionRequired(Permission::microphone);
    }
    {
        // Another session may have opened while the question was open.
        std::lock_guard lock(state_.mutex_);
        refuseIfBusy();
    }
    // The monitor subscribes with the server, so it is made outside the lock and given up if another
    // session got in meanwhile.
    auto monitor = std::make_shared<RouteMonitor>(state_.environment_.devices, state_.environment_.lid);
    RouteMonitor::RouteStream routes = monitor->changes();
    auto [generations, producer] = GenerationStream::makeStream(platform::BufferingPolicy::unbounded());

    std::unique_lock lock(state_.mutex_);
    if (state_.session_ || state_.teardown_) {
        lock.unlock();
        monitor->stop();
        throw MicrophoneStartError::alreadyRunning();
    }
    Hardware hardware = openHardware(id, std::move(monitor), std::move(routes));
    state_.session_.emplace(
        Session{id, voiceProcessing, producer, std::move(hardware), nullptr, std::nullopt, false});
    AudioEventStream events = attachFanning(std::move(generations), id);
    // The first capture is made by a rebuild, without settle time; nothing arrives before it.
    state_.scheduleRebuild(std::nullopt, false);
    return {id, std::move(events)};
}

AudioEventStream Microphone::attach() {
    std::lock_guard lock(state_.mutex_);
    // Once a failed capture has ended the consumers, a newcomer would only wait for the teardown.
    if (!state_.session_ || state_.teardown_ || state_.session_->consumersFinished) {
        throw MicrophoneStartError::notRunning();
    }
    std::optional<AudioEvent> first;
    if (state_.session_->interruption) {
        first = AudioEvent::interrupted(*state_.session_->interruption);
    }
    return state_.consumers_->add(std::move(first));
}

AudioEventStream Microphone::attachFanning(GenerationStream stream, const platform::UUID& id) {
    AudioEventStream events = state_.consumers_->add();
    auto generations = std::make_shared<GenerationStream>(std::move(stream));
    state_.fanoutTask_ = platform::Task::start(
        [this, generations, id](std::stop_token stop) { fanout(*generations, id, stop); });
    return events;
}

void Microphone::fanout(GenerationStream& generations, const platform::UUID& id, std::stop_token stop) {
    while (true) {
        std::optional<Generation> generation = generations.next(stop);
        if (!generation) {
            // Only the end of the session finishes the generation stream.
            std::lock_guard lock(state_.mutex_);
            if (state_.isCurrent(id)) {
                state_.session_->consumersFinished = true;
                state_.consumers_->finishAll(state_.session_->failure);
            }
            return;
        }
        {
            std::lock_guard lock(state_.mutex_);
            if (!state_.isCurrent(id)) {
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
            std::lock_guard lock(state_.mutex_);
            if (!state_.isCurrent(id)) {
                return;
            }
            if (generation->routeChange) {
                state_.consumers_->yield(AudioEvent::routeChanged(*generation->routeChange));
            }
        }
        try {
            while (std::optional<AudioEvent> event = generation->events.next(stop)) {
                std::lock_guard lock(state_.mutex_);
                if (!state_.isCurrent(id)) {
                    return;
                }
                forward(*event, *generation);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            {
                std::lock_guard lock(state_.mutex_);
                if (!state_.isCurrent(id)) {
                    return;
                }
                state_.session_->consumersFinished = true;
                state_.consumers_->finishAll(error);
            }
            state_.helpers_.run([this, error, id] { state_.end(error, id); });
            return;
        }
        if (stop.stop_requested()) {
            return;
        }
    }
}

void Microphone::forward(const AudioEvent& event, const Generation& generation) {
    state_.consumers_->yield(event);
    if (!state_.session_->hardware) {
        return;
    }
    Hardware& hardware = *state_.session_->hardware;
    // A rebuild past its deadline is giving up; nothing counts as delivered any more.
    if (hardware.rebuild && state_.environment_.clock->now() >= hardware.rebuild->deadline) {
        return;
    }
    const AudioChunk* chunk = event.chunkIfAny();
    if (!chunk || chunk->samples.empty() || state_.teardown_ || !hardware.capture ||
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
    if (state_.session_->interruption) {
        state_.session_->interruption.reset();
        state_.consumers_->yield(AudioEvent::resumed());
    }
}

void Microphone::stop() {
    state_.end(nullptr);
}

void Microphone::stop(const platform::UUID& sessionID) {
    state_.end(nullptr, sessionID);
}

void Microphone::routeChanged(const platform::UUID& id) {
    std::unique_lock lock(state_.mutex_);
    if (!state_.isCurrent(id) || !state_.session_->hardware) {
        return;
    }
    // Whether the change leaves the running capture alone: it must be settled, not asked to stop, and
    // still on the first candidate.
    const auto settled = [&](const Hardware& hardware) {
        return hardware.capture && !hardware.rebuild &&
               (!hardware.capture->queued ||
                !hardware.capture->queued->cancelled.load(std::memory_order_acquire));
    };
    if (settled(*state_.session_->hardware)) {
        const platform::UUID captureID = state_.session_->hardware->capture->id;
        lock.unlock();
        const auto candidates =
            RouteMonitor::captureCandidates(*state_.environment_.devices, *state_.environment_.lid);
        lock.lock();
        if (!state_.isCurrent(id) || !state_.session_->hardware) {
            return;
        }
        const Hardware& hardware = *state_.session_->hardware;
        if (settled(hardware) && hardware.capture->id == captureID) {
            const std::optional<RouteMonitor::Device> first =
                candidates.empty() ? std::nullopt : std::optional(candidates.front());
            if (hardware.capture->input == first) {
                return;
            }
        }
    }
    state_.scheduleRebuild("Microphone input changed", true);
}

bool Microphone::authorized() const {
    return state_.environment_.permissions->microphoneAuthorization() ==
           platform::CaptureAuthorization::authorized;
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
        platform::Task::start([this](std::stop_token stop) { MicrophoneCallbackWatchdog(state_).run(stop); });
    return hardware;
}

Microphone::LevelStream Microphone::level() {
    return state_.levels_->open();
}

void Microphone::prepare() {
    {
        std::lock_guard lock(state_.mutex_);
        if (state_.session_ || state_.teardown_) {
            return;
        }
    }
    if (!authorized()) {
        return;
    }
    const auto candidates =
        RouteMonitor::captureCandidates(*state_.environment_.devices, *state_.environment_.lid);
    if (candidates.empty()) {
        return;
    }
    const auto uid = RouteMonitor::inputUID(candidates.front(), *state_.environment_.devices);
    if (!uid) {
        return;
    }
    try {
        state_.queuedMicrophone_.prepare(*uid);
    } catch (...) {
        // Preparing only saves time later; a failure shows up, if at all, when capture starts.
    }
}

} // namespace tamsel
