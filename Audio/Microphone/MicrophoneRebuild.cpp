// Rebuilds: every capture of a session is made here, after route changes, configuration changes,
// stalled callbacks and failed inputs, until a fixed deadline.
#include <algorithm>
#include <chrono>
#include <map>

#include "Audio/Microphone/Microphone.h"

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
        record.task = platform::Task::start([this, id](std::stop_token stop) { rebuild(id, stop); });
        hardware.rebuild = std::move(record);
        return;
    }
    // Coalesced: one task per record; later requests only push the settle time, never past the deadline.
    Rebuild& pending = *hardware.rebuild;
    pending.quietUntil = std::min(pending.deadline, quiet);
    pending.requested = true;
    pending.requestID = platform::UUID::random();
}

std::string Microphone::deviceKey(const RouteMonitor::Device& device) {
    if (const auto uid = RouteMonitor::inputUID(device, *environment_.devices)) {
        return *uid;
    }
    return "device-" + std::to_string(device.id);
}

void Microphone::admit(const Capture& capture, const platform::UUID& id, const Rebuild& snapshot) {
    bool admitted = false;
    {
        std::lock_guard lock(mutex_);
        const auto& run = capture.queued;
        if (run && run->validated.load(std::memory_order_acquire) && isCurrent(id) && session_->hardware &&
            session_->hardware->rebuild && session_->hardware->rebuild->requestID == snapshot.requestID) {
            // A finished session still delivers what the run captured; otherwise only a live run in time.
            admitted = run->requestedStopReason.load(std::memory_order_acquire) ==
                           QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::finish) ||
                       (!run->cancelled.load(std::memory_order_acquire) &&
                        environment_.clock->now() < snapshot.deadline);
        }
    }
    if (capture.admit) {
        capture.admit->yield(admitted);
        capture.admit->finish();
    }
}

void Microphone::rebuild(const platform::UUID& id, std::stop_token stop) {
    std::map<std::string, int> failures;
    std::exception_ptr lastError = std::make_exception_ptr(StartError::unavailableInput());
    std::optional<std::string> currentKey;
    const platform::Clock& clock = *environment_.clock;

    std::unique_lock lock(mutex_, std::defer_lock);
    // Whether the work of this run is stale; with the lock held.
    const auto gone = [&] { return stop.stop_requested() || teardown_ || !isCurrent(id); };
    // Whether a newer request replaced the one this pass serves; with the lock held.
    const auto superseded = [&](const Rebuild& snapshot) {
        return !session_->hardware || !session_->hardware->rebuild ||
               session_->hardware->rebuild->requestID != snapshot.requestID;
    };
    const auto pause = [&](TimePoint until) {
        lock.unlock();
        return wait(until, stop);
    };

    while (true) {
        if (lock.owns_lock()) {
            lock.unlock();
        }
        lock.lock();
        if (gone()) {
            return;
        }
        lock.unlock();
        emitCurrentLevel();
        lock.lock();
        if (gone() || !session_->hardware || !session_->hardware->rebuild) {
            return;
        }
        Hardware& hardware = *session_->hardware;
        const Rebuild snapshot = *hardware.rebuild;
        const std::optional<Capture> capture = hardware.capture;
        const auto runFailure = capture && capture->queued ? capture->queued->failure() : std::nullopt;

        if (runFailure && !runFailure->isRecoverable()) {
            failSession(std::make_exception_ptr(*runFailure), id);
            return;
        }
        if (hardware.delivered && !snapshot.requested && !runFailure) {
            hardware.rebuild.reset(); // done
            return;
        }
        const TimePoint now = clock.now();
        if (now >= snapshot.deadline) {
            failSession(lastError, id);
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
            if (currentKey) {
                ++failures[*currentKey];
            }
            if (runFailure) {
                lastError = std::make_exception_ptr(*runFailure);
            }
            interrupt("Microphone callbacks stopped");
        }

        hardware.rebuild->requested = true;
        hardware.delivered = false;
        if (capture) {
            lock.unlock();
            stopProducer(*capture, false, QueuedMicrophone::StopReason::cancel);
            if (capture->queued) {
                if (const auto failure = capture->queued->failure(); failure && !failure->isRecoverable()) {
                    failSession(std::make_exception_ptr(*failure), id);
                    return;
                }
            }
            lock.lock();
        }
        if (gone()) {
            return;
        }
        if (superseded(snapshot)) {
            continue; // the newer request gets its own settle time
        }
        levelMeter_.store(std::bit_cast<std::uint32_t>(-160.0f), std::memory_order_relaxed);
        const bool voiceProcessing = session_->voiceProcessing;
        lock.unlock();

        // Device choice: the preferred device gets two failed attempts before any other is tried.
        const auto candidates = RouteMonitor::captureCandidates(*environment_.devices, *environment_.lid);
        if (candidates.empty()) {
            lock.lock();
            if (gone()) {
                return;
            }
            interrupt("Microphone input unavailable");
            if (!pause(std::min(clock.now() + passInterval, snapshot.deadline))) {
                return;
            }
            continue;
        }
        std::vector<std::string> keys;
        for (const auto& candidate : candidates) {
            keys.push_back(deviceKey(candidate));
        }
        std::size_t chosen = 0;
        if (failures[keys.front()] >= 2) {
            for (std::size_t i = 1; i < keys.size(); ++i) {
                if (failures[keys[i]] < failures[keys[chosen]]) {
                    chosen = i;
                }
            }
        }
        const RouteMonitor::Device& device = candidates[chosen];
        const std::string& key = keys[chosen];

        std::optional<std::pair<Capture, AudioEventStream>> made;
        std::exception_ptr makeError;
        try {
            made.emplace(makeCapture(voiceProcessing, device));
        } catch (...) {
            makeError = std::current_exception();
        }
        lock.lock();
        if (makeError) {
            if (gone()) {
                return;
            }
            if (superseded(snapshot)) {
                continue;
            }
            ++failures[key];
            lastError = platform::isCancellation(makeError)
                            ? std::make_exception_ptr(StartError::unavailableInput())
                            : makeError;
            interrupt("Microphone input unavailable");
            if (!pause(std::min(clock.now() + passInterval, snapshot.deadline))) {
                return;
            }
            continue;
        }

        // Installing.
        Capture installed = made->first;
        if (gone() || superseded(snapshot) || clock.now() >= snapshot.deadline) {
            lock.unlock();
            stopProducer(installed, false, QueuedMicrophone::StopReason::cancel);
            installed.drain->stop();
            if (stop.stop_requested()) {
                return;
            }
            continue;
        }
        Hardware& live = *session_->hardware;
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
        session_->generations.yield(
            Generation{installed.id, std::move(routeChange), std::move(made->second), installed.admission});
        currentKey = key;
        lock.unlock();
        // The old generation ends here, and the fan-out moves on to the new one.
        if (old) {
            old->drain->stop();
        }
        if (!installed.queued) {
            continue; // an engine runs already; the next pass verifies it
        }

        // Starting an audio-queue capture.
        lock.lock();
        if (gone()) {
            lock.unlock();
            admit(installed, id, snapshot);
            return;
        }
        lock.unlock();
        // A start still under way at the deadline must not leave the run running.
        const auto run = installed.queued;
        const Task watchdog =
            platform::Task::start([this, run, deadline = snapshot.deadline](std::stop_token watch) {
                if (environment_.clock->sleepUntil(deadline, watch)) {
                    run->requestStop(QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::cancel));
                }
            });
        std::exception_ptr startError;
        try {
            queuedMicrophone_.start(run, stop);
        } catch (...) {
            startError = std::current_exception();
        }
        const auto settleStart = [&] {
            watchdog->cancel();
            admit(installed, id, snapshot);
        };
        lock.lock();
        if (!startError) {
            if (gone() || superseded(snapshot)) {
                lock.unlock();
                settleStart();
                if (stop.stop_requested()) {
                    return;
                }
                continue;
            }
            session_->hardware->progress =
                AwaitingFirst{std::min(snapshot.deadline, clock.now() + firstCallbackLimit)};
            lock.unlock();
            emitCurrentLevel();
            settleStart();
            continue;
        }
        if (gone()) {
            lock.unlock();
            settleStart();
            return;
        }
        if (superseded(snapshot)) {
            lock.unlock();
            settleStart();
            continue;
        }
        lastError = platform::isCancellation(startError)
                        ? std::make_exception_ptr(StartError::unavailableInput())
                        : startError;
        if (isFatal(startError)) {
            failSession(startError, id);
            lock.unlock();
            settleStart();
            return;
        }
        interrupt("Microphone input unavailable");
        session_->hardware->progress = Failed{};
        const bool waited = pause(std::min(clock.now() + passInterval, snapshot.deadline));
        settleStart();
        if (!waited || stop.stop_requested()) {
            return;
        }
    }
}

} // namespace tamsel
