// Rebuilds: every capture of a session is made here, after route changes, configuration changes,
// stalled callbacks and failed inputs, until a fixed deadline.
#include "Audio/Microphone/MicrophoneRebuild.h"

#include <algorithm>
#include <chrono>

#include "Platform/Concurrency/CancellationError.h"

namespace tamsel {
namespace {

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

MicrophoneRebuild::MicrophoneRebuild(Microphone& microphone, const platform::UUID& sessionID,
                                     std::stop_token stop)
    : microphone_(microphone), id_(sessionID), stop_(std::move(stop)),
      lock_(microphone.mutex_, std::defer_lock),
      lastError_(std::make_exception_ptr(Microphone::StartError::unavailableInput())) {}

bool MicrophoneRebuild::gone() const {
    return stop_.stop_requested() || microphone_.teardown_ || !microphone_.isCurrent(id_);
}

bool MicrophoneRebuild::superseded(const Request& snapshot) const {
    const auto& hardware = microphone_.session_->hardware;
    return !hardware || !hardware->rebuild || hardware->rebuild->requestID != snapshot.requestID;
}

bool MicrophoneRebuild::pause(TimePoint until) {
    lock_.unlock();
    return microphone_.wait(until, stop_);
}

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

std::string MicrophoneRebuild::deviceKey(const RouteMonitor::Device& device) const {
    if (const auto uid = RouteMonitor::inputUID(device, *microphone_.environment_.devices)) {
        return *uid;
    }
    return "device-" + std::to_string(device.id);
}

void MicrophoneRebuild::admit(const Capture& capture, const Request& snapshot) {
    bool admitted = false;
    {
        std::lock_guard lock(microphone_.mutex_);
        const auto& run = capture.queued;
        const auto& session = microphone_.session_;
        if (run && run->validated.load(std::memory_order_acquire) && microphone_.isCurrent(id_) &&
            session->hardware && session->hardware->rebuild &&
            session->hardware->rebuild->requestID == snapshot.requestID) {
            // A finished session still delivers what the run captured; otherwise only a live run in time.
            admitted = run->requestedStopReason.load(std::memory_order_acquire) ==
                           QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::finish) ||
                       (!run->cancelled.load(std::memory_order_acquire) &&
                        microphone_.environment_.clock->now() < snapshot.deadline);
        }
    }
    if (capture.admit) {
        capture.admit->yield(admitted);
        capture.admit->finish();
    }
}

void MicrophoneRebuild::run() {
    using Hardware = Microphone::Hardware;
    using Generation = Microphone::Generation;
    using StartError = Microphone::StartError;
    using AwaitingFirst = Microphone::AwaitingFirst;
    using Streaming = Microphone::Streaming;
    using Starting = Microphone::Starting;
    using Failed = Microphone::Failed;
    constexpr auto passInterval = Microphone::passInterval;
    constexpr auto stallLimit = Microphone::stallLimit;
    constexpr auto firstCallbackLimit = Microphone::firstCallbackLimit;
    const platform::Clock& clock = *microphone_.environment_.clock;

    while (true) {
        if (lock_.owns_lock()) {
            lock_.unlock();
        }
        lock_.lock();
        if (gone()) {
            return;
        }
        lock_.unlock();
        microphone_.emitCurrentLevel();
        lock_.lock();
        if (gone() || !microphone_.session_->hardware || !microphone_.session_->hardware->rebuild) {
            return;
        }
        Hardware& hardware = *microphone_.session_->hardware;
        const Request snapshot = *hardware.rebuild;
        const std::optional<Capture> capture = hardware.capture;
        const auto runFailure = capture && capture->queued ? capture->queued->failure() : std::nullopt;

        if (runFailure && !runFailure->isRecoverable()) {
            microphone_.failSession(std::make_exception_ptr(*runFailure), id_);
            return;
        }
        if (hardware.delivered && !snapshot.requested && !runFailure) {
            hardware.rebuild.reset(); // done
            return;
        }
        const TimePoint now = clock.now();
        if (now >= snapshot.deadline) {
            microphone_.failSession(lastError_, id_);
            return;
        }
        if (now < snapshot.quietUntil) {
            if (!pause(std::min(now + passInterval, snapshot.quietUntil))) {
                return;
            }
            continue;
        }
        if (!snapshot.requested) {
            // Verifying the capture this run installed.
            bool failed = !capture;
            if (const auto* awaiting = std::get_if<AwaitingFirst>(&hardware.progress)) {
                failed = failed || now >= awaiting->until;
            } else if (const auto* streaming = std::get_if<Streaming>(&hardware.progress)) {
                failed = failed || now - streaming->lastProgress >= stallLimit;
            } else if (std::holds_alternative<Failed>(hardware.progress)) {
                failed = true;
            }
            if (!failed) {
                if (!pause(std::min(now + passInterval, snapshot.deadline))) {
                    return;
                }
                continue;
            }
            if (currentKey_) {
                ++failures_[*currentKey_];
            }
            if (runFailure) {
                lastError_ = std::make_exception_ptr(*runFailure);
            }
            microphone_.interrupt("Microphone callbacks stopped");
        }

        hardware.rebuild->requested = true;
        hardware.delivered = false;
        if (capture) {
            lock_.unlock();
            microphone_.stopProducer(*capture, false, QueuedMicrophone::StopReason::cancel);
            if (capture->queued) {
                if (const auto failure = capture->queued->failure(); failure && !failure->isRecoverable()) {
                    microphone_.failSession(std::make_exception_ptr(*failure), id_);
                    return;
                }
            }
            lock_.lock();
        }
        if (gone()) {
            return;
        }
        if (superseded(snapshot)) {
            continue; // the newer request gets its own settle time
        }
        microphone_.captures_.resetEngineLevel();
        const bool voiceProcessing = microphone_.session_->voiceProcessing;
        lock_.unlock();

        const auto candidates =
            RouteMonitor::captureCandidates(*microphone_.environment_.devices, *microphone_.environment_.lid);
        if (candidates.empty()) {
            lock_.lock();
            if (gone()) {
                return;
            }
            microphone_.interrupt("Microphone input unavailable");
            if (!pause(std::min(clock.now() + passInterval, snapshot.deadline))) {
                return;
            }
            continue;
        }
        std::vector<std::string> keys;
        for (const auto& candidate : candidates) {
            keys.push_back(deviceKey(candidate));
        }
        const std::size_t chosen = choose(keys);
        const RouteMonitor::Device& device = candidates[chosen];
        const std::string& key = keys[chosen];

        std::optional<std::pair<Capture, AudioEventStream>> made;
        std::exception_ptr makeError;
        try {
            made.emplace(microphone_.captures_.make(voiceProcessing, device));
        } catch (...) {
            makeError = std::current_exception();
        }
        lock_.lock();
        if (makeError) {
            if (gone()) {
                return;
            }
            if (superseded(snapshot)) {
                continue;
            }
            ++failures_[key];
            lastError_ = platform::isCancellation(makeError)
                             ? std::make_exception_ptr(StartError::unavailableInput())
                             : makeError;
            microphone_.interrupt("Microphone input unavailable");
            if (!pause(std::min(clock.now() + passInterval, snapshot.deadline))) {
                return;
            }
            continue;
        }

        // Installing.
        Capture installed = made->first;
        if (gone() || superseded(snapshot) || clock.now() >= snapshot.deadline) {
            lock_.unlock();
            microphone_.stopProducer(installed, false, QueuedMicrophone::StopReason::cancel);
            installed.drain->stop();
            if (stop_.stop_requested()) {
                return;
            }
            continue;
        }
        Hardware& live = *microphone_.session_->hardware;
        const std::optional<Capture> old = live.capture;
        live.capture = installed;
        if (installed.queued) {
            live.progress = Starting{};
        } else {
            live.progress = AwaitingFirst{std::min(snapshot.deadline, clock.now() + firstCallbackLimit)};
        }
        live.delivered = false;
        live.rebuild->requested = false;
        // The first capture of a session is never announced.
        std::optional<std::string> routeChange;
        if (old && installed.input) {
            routeChange = installed.input->name;
        }
        microphone_.session_->generations.yield(
            Generation{installed.id, std::move(routeChange), std::move(made->second), installed.admission});
        currentKey_ = key;
        lock_.unlock();
        // The old generation ends here, and the fan-out moves on to the new one.
        if (old) {
            old->drain->stop();
        }
        if (!installed.queued) {
            continue; // an engine runs already; the next pass verifies it
        }

        // Starting an audio-queue capture.
        lock_.lock();
        if (gone()) {
            lock_.unlock();
            admit(installed, snapshot);
            return;
        }
        lock_.unlock();
        // A start still under way at the deadline must not leave the run running.
        const auto run = installed.queued;
        const Microphone::Task watchdog =
            platform::Task::start([clock = microphone_.environment_.clock, run,
                                   deadline = snapshot.deadline](std::stop_token watch) {
                if (clock->sleepUntil(deadline, watch)) {
                    run->requestStop(QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::cancel));
                }
            });
        std::exception_ptr startError;
        try {
            microphone_.queuedMicrophone_.start(run, stop_);
        } catch (...) {
            startError = std::current_exception();
        }
        const auto settleStart = [&] {
            watchdog->cancel();
            admit(installed, snapshot);
        };
        lock_.lock();
        if (!startError) {
            if (gone() || superseded(snapshot)) {
                lock_.unlock();
                settleStart();
                if (stop_.stop_requested()) {
                    return;
                }
                continue;
            }
            microphone_.session_->hardware->progress =
                AwaitingFirst{std::min(snapshot.deadline, clock.now() + firstCallbackLimit)};
            lock_.unlock();
            microphone_.emitCurrentLevel();
            settleStart();
            continue;
        }
        if (gone()) {
            lock_.unlock();
            settleStart();
            return;
        }
        if (superseded(snapshot)) {
            lock_.unlock();
            settleStart();
            continue;
        }
        lastError_ = platform::isCancellation(startError)
                         ? std::make_exception_ptr(StartError::unavailableInput())
                         : startError;
        if (isFatal(startError)) {
            microphone_.failSession(startError, id_);
            lock_.unlock();
            settleStart();
            return;
        }
        microphone_.interrupt("Microphone input unavailable");
        microphone_.session_->hardware->progress = Failed{};
        const bool waited = pause(std::min(clock.now() + passInterval, snapshot.deadline));
        settleStart();
        if (!waited || stop_.stop_requested()) {
            return;
        }
    }
}

} // namespace tamsel
