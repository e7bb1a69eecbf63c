#include "Platform/Testing/FakeAudioClients.h"

#include <algorithm>
#include <set>

#include "Platform/Audio/AudioDeviceError.h"

namespace platform {
namespace {

// PulseAudio's "connection refused".
constexpr int fakeClientsUnreachableCode = 6;

} // namespace

class FakeAudioClients::Subscription final : public DeviceSubscription {
public:
    Subscription(std::shared_ptr<FakeAudioClients> clients, std::uint64_t id)
        : clients_(std::move(clients)), id_(id) {}
    ~Subscription() override {
        {
            std::lock_guard lock(clients_->mutex_);
            clients_->listeners_.erase(id_);
        }
        // A notification in progress on another thread finishes before the listener counts as gone.
        std::lock_guard notifying(clients_->notifying_);
    }

private:
    std::shared_ptr<FakeAudioClients> clients_;
    std::uint64_t id_;
};

std::shared_ptr<FakeAudioClients> FakeAudioClients::make() {
    return std::shared_ptr<FakeAudioClients>(new FakeAudioClients());
}

void FakeAudioClients::checkReachable() const {
    if (!reachable_) {
        throw AudioDeviceError(fakeClientsUnreachableCode, "Fake sound server cannot be reached.");
    }
}

std::vector<AudioClient> FakeAudioClients::clients() {
    std::lock_guard lock(mutex_);
    ++clientQueries_;
    ++changes_;
    changed_.notify_all();
    checkReachable();
    std::vector<AudioClient> clients = clients_;
    std::ranges::sort(clients, {}, &AudioClient::id);
    return clients;
}

std::vector<RunningApplication> FakeAudioClients::runningApplications() {
    std::lock_guard lock(mutex_);
    checkReachable();
    return applications_;
}

std::optional<std::uint32_t> FakeAudioClients::defaultInput() {
    std::lock_guard lock(mutex_);
    checkReachable();
    return defaultInput_;
}

bool FakeAudioClients::isRunningSomewhere(std::uint32_t input) {
    std::lock_guard lock(mutex_);
    checkReachable();
    const auto state = running_.find(input);
    return state != running_.end() && state->second;
}

std::unique_ptr<DeviceSubscription> FakeAudioClients::listenToClients(Listener listener) {
    return add(Topic::clients, 0, std::move(listener));
}

std::unique_ptr<DeviceSubscription> FakeAudioClients::listenToDefaultInput(Listener listener) {
    return add(Topic::defaultInput, 0, std::move(listener));
}

std::unique_ptr<DeviceSubscription> FakeAudioClients::listenToRunning(std::uint32_t input,
                                                                      Listener listener) {
    return add(Topic::running, input, std::move(listener));
}

std::unique_ptr<DeviceSubscription> FakeAudioClients::add(Topic topic, std::uint32_t input,
                                                          Listener listener) {
    std::lock_guard lock(mutex_);
    checkReachable();
    if (registrationsFail_[topic]) {
        throw AudioDeviceError(fakeClientsUnreachableCode, "Fake sound server refused the listener.");
    }
    const std::uint64_t id = nextListener_++;
    listeners_.emplace(id, Registration{topic, input, std::make_shared<Listener>(std::move(listener))});
    ++registrations_;
    return std::make_unique<Subscription>(shared_from_this(), id);
}

void FakeAudioClients::notify(Topic topic, std::uint32_t input) {
    std::lock_guard notifying(notifying_);
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Listener>>> listeners;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, registration] : listeners_) {
            if (registration.topic == topic && (topic != Topic::running || registration.input == input)) {
                listeners.emplace_back(id, registration.listener);
            }
        }
    }
    for (const auto& [id, listener] : listeners) {
        {
            // Unsubscribed by an earlier listener of this round.
            std::lock_guard lock(mutex_);
            if (!listeners_.contains(id)) {
                continue;
            }
        }
        (*listener)();
    }
}

void FakeAudioClients::setClients(std::vector<AudioClient> clients) {
    {
        std::lock_guard lock(mutex_);
        clients_ = std::move(clients);
        ++changes_;
        changed_.notify_all();
    }
    notify(Topic::clients);
}

void FakeAudioClients::setRunningApplications(std::vector<RunningApplication> applications) {
    std::lock_guard lock(mutex_);
    applications_ = std::move(applications);
}

void FakeAudioClients::setDefaultInput(std::optional<std::uint32_t> input) {
    {
        std::lock_guard lock(mutex_);
        if (defaultInput_ == input) {
            return;
        }
        defaultInput_ = input;
    }
    notify(Topic::defaultInput);
}

void FakeAudioClients::setRunning(std::uint32_t input, bool running) {
    {
        std::lock_guard lock(mutex_);
        bool& state = running_[input]; // an input never set is not running
        if (state == running) {
            return;
        }
        state = running;
    }
    notify(Topic::running, input);
}

void FakeAudioClients::setReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
}

void FakeAudioClients::setRegistrationsFail(Topic topic, bool fail) {
    std::lock_guard lock(mutex_);
    registrationsFail_[topic] = fail;
}

std::size_t FakeAudioClients::listenerCount() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
}

std::vector<std::uint32_t> FakeAudioClients::runningInputs() const {
    std::lock_guard lock(mutex_);
    std::set<std::uint32_t> inputs;
    for (const auto& [id, registration] : listeners_) {
        if (registration.topic == Topic::running) {
            inputs.insert(registration.input);
        }
    }
    return {inputs.begin(), inputs.end()};
}

int FakeAudioClients::registrationCount() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

int FakeAudioClients::clientQueries() const {
    std::lock_guard lock(mutex_);
    return clientQueries_;
}

bool FakeAudioClients::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        const std::uint64_t seen = changes_;
        // The condition may read the fake itself, so it is checked without the lock.
        lock.unlock();
        if (condition()) {
            return true;
        }
        lock.lock();
        if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
            lock.unlock();
            return condition();
        }
    }
}

} // namespace platform
