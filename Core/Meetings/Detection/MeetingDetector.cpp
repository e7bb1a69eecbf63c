#include "Core/Meetings/Detection/MeetingDetector.h"

#include "Core/Meetings/Detection/CallApps.h"

#include <exception>
#include <unistd.h>

namespace tamsel {

MeetingDetector::MeetingDetector(std::shared_ptr<platform::AudioClients> clients,
                                 std::shared_ptr<platform::Clock> clock)
    : ownPID_(static_cast<std::int32_t>(::getpid())), clients_(std::move(clients)), clock_(std::move(clock)),
      listeners_(*clients_), gate_(std::make_shared<Gate>()) {
    gate_->detector = this;
    queue_.async([this] { installListeners(); });
}

MeetingDetector::~MeetingDetector() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->detector = nullptr;
    }
    queue_.sync([this] { endWork(); });
    // Jobs still queued find the work ended; the queue runs them out before it goes.
}

platform::AsyncStream<MeetingDetector::Signal> MeetingDetector::signals() {
    auto [stream, continuation] = platform::AsyncStream<Signal>::makeStream();
    queue_.sync([&] {
        const std::uint64_t id = nextStream_++;
        continuation.onTermination([gate = std::weak_ptr<Gate>(gate_), id](platform::TerminationReason) {
            const std::shared_ptr<Gate> open = gate.lock();
            if (!open) {
                return;
            }
            std::lock_guard lock(open->mutex);
            if (MeetingDetector* detector = open->detector) {
                detector->queue_.async([detector, id] { detector->continuations_.erase(id); });
            }
        });
        continuations_.emplace(id, continuation);
    });
    return std::move(stream);
}

void MeetingDetector::stop() {
    queue_.sync([this] { endWork(); });
}

void MeetingDetector::endWork() {
    stopped_ = true;
    listeners_.removeAll();
    // Dropping a task's handle cancels it and waits for it: its sleep ends at once, and it never
    // waits for the queue.
    followUpTask_.reset();
    debounceTask_.reset();
    pendingCandidate_.reset();
    // Finishing runs each stream's termination handler, which only queues the removal of its entry.
    for (const auto& [id, continuation] : continuations_) {
        continuation.finish();
    }
    continuations_.clear();
}

platform::AudioClients::Listener MeetingDetector::posting(std::function<void()> job) {
    return [this, job = std::move(job)] {
        queue_.async([this, job] {
            if (!stopped_) {
                job();
            }
        });
    };
}

void MeetingDetector::installListeners() {
    if (stopped_) {
        return;
    }
    if (!listeners_.addSystemListeners(posting([this] { refresh(); }),
                                       posting([this] { registerDeviceListener(); }))) {
        logger_.error("system audio listeners failed to install; meeting detection is dead");
        return;
    }
    registerDeviceListener();
    refresh();
}

void MeetingDetector::registerDeviceListener() {
    std::optional<std::uint32_t> device;
    try {
        device = clients_->defaultInput();
    } catch (const std::exception&) {
        // Unreadable: a running listener installed earlier stays where it is.
        return;
    }
    if (!device) {
        return;
    }
    if (!listeners_.listenToInputDevice(*device, posting([this] { deviceRunningChanged(); }))) {
        logger_.error("device-running listener failed to install; meeting detection is dead");
        return;
    }
    refresh();
}

MeetingDetector::Snapshot MeetingDetector::refresh() {
    Snapshot snapshot = readingInput(currentProcesses());
    evaluate(snapshot);
    return snapshot;
}

MeetingDetector::Snapshot MeetingDetector::currentProcesses() {
    std::vector<platform::AudioClient> clients;
    try {
        clients = clients_->clients();
    } catch (const std::exception&) {
        // No list counts as nobody reading input, which ends a call in progress.
        return {};
    }
    Snapshot snapshot;
    for (platform::AudioClient& client : clients) {
        if (client.processID && *client.processID != ownPID_) {
            const std::uint32_t id = client.id;
            snapshot.emplace(id, std::move(client));
        }
    }
    return snapshot;
}

MeetingDetector::Snapshot MeetingDetector::readingInput(const Snapshot& snapshot) const {
    Snapshot reading;
    for (const auto& [id, client] : snapshot) {
        if (client.readingInput && isCallApp(client.bundleIdentifier, client.executable)) {
            reading.emplace(id, client);
        }
    }
    return reading;
}

void MeetingDetector::evaluate(const Snapshot& snapshot) {
    if (started_) {
        // A second call application joining a call changes nothing; the call ends with the last one.
        if (snapshot.empty()) {
            started_ = false;
            logger_.notice("ended");
            yield(Ended{});
        }
        return;
    }
    if (snapshot.empty()) {
        debounceTask_.reset(); // cancels it
        pendingCandidate_.reset();
        return;
    }
    if (debounceTask_) {
        // The running confirmation goes on, even if its candidate has left.
        return;
    }
    const auto& [candidate, client] = *snapshot.begin(); // the smallest client id
    const std::int32_t pid = client.processID.value_or(0);
    pendingCandidate_ = candidate;
    // Named now; the confirmation sends this name.
    std::string name = displayName(client);
    logger_.notice("candidate {} pid {}", platform::log::pub(name), pid);
    const std::uint64_t generation = ++debounceGeneration_;
    debounceTask_ = platform::Task::start(
        [this, clock = clock_, candidate, name = std::move(name), generation](std::stop_token stop) {
            if (!clock->sleepFor(confirmationDelay, stop) || stop.stop_requested()) {
                return;
            }
            queue_.async([this, candidate, name, generation] {
                if (!stopped_) {
                    confirmCandidate(candidate, name, generation);
                }
            });
        });
}

void MeetingDetector::confirmCandidate(std::uint32_t candidate, const std::string& name,
                                       std::uint64_t generation) {
    // A newer confirmation owns the state, or this one was cancelled after it woke.
    if (generation != debounceGeneration_ || pendingCandidate_ != candidate) {
        return;
    }
    // Not cancelled: it is the task that just finished.
    debounceTask_.reset();
    pendingCandidate_.reset();
    // Another application reading input now becomes a candidate only at the next change.
    const Snapshot snapshot = readingInput(currentProcesses());
    if (!snapshot.contains(candidate)) {
        return;
    }
    started_ = true;
    logger_.notice("started {}", platform::log::pub(name));
    yield(Started{name});
}

void MeetingDetector::deviceRunningChanged() {
    if (!refresh().empty()) {
        return;
    }
    // The input may have started for a call application not listed yet; one more look later, in place
    // of any look still waiting.
    followUpTask_.reset();
    const std::uint64_t generation = ++followUpGeneration_;
    followUpTask_ = platform::Task::start([this, clock = clock_, generation](std::stop_token stop) {
        if (!clock->sleepFor(followUpDelay, stop) || stop.stop_requested()) {
            return;
        }
        queue_.async([this, generation] {
            if (!stopped_) {
                deviceFollowUp(generation);
            }
        });
    });
}

void MeetingDetector::deviceFollowUp(std::uint64_t generation) {
    if (generation != followUpGeneration_) {
        return;
    }
    followUpTask_.reset();
    if (!refresh().empty()) {
        return;
    }
    try {
        const std::optional<std::uint32_t> device = clients_->defaultInput();
        if (device && clients_->isRunningSomewhere(*device)) {
            logger_.notice("mic running, no process claims it");
        }
    } catch (const std::exception&) {
        // Nothing to say about an input that cannot be read.
    }
}

void MeetingDetector::yield(const Signal& signal) {
    for (const auto& [id, continuation] : continuations_) {
        continuation.yield(signal);
    }
}

std::string MeetingDetector::displayName(const platform::AudioClient& client) {
    std::vector<platform::RunningApplication> applications;
    try {
        applications = clients_->runningApplications();
    } catch (const std::exception&) {
        // Named without them.
    }
    return friendlyName(client.bundleIdentifier, client.executable, client.processID.value_or(0),
                        applications);
}

bool MeetingDetector::isCallApp(const std::optional<std::string>& bundleID,
                                const std::optional<std::string>& executable) {
    return CallApps::isCallApp(bundleID, executable);
}

std::string MeetingDetector::friendlyName(const std::optional<std::string>& bundleID,
                                          const std::optional<std::string>& executable, std::int32_t pid,
                                          const std::vector<platform::RunningApplication>& runningApps) {
    return CallApps::friendlyName(bundleID, executable, pid, runningApps);
}

} // namespace tamsel
