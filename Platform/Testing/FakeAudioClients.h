#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Audio/AudioClients.h"

namespace platform {

// A sound server's clients in whatever state a test sets: who records from an input, the applications,
// the default input and which inputs run, an unreachable server and listeners that cannot be
// registered. Listeners are called on the thread that makes the change, after the change. Make it with
// make().
class FakeAudioClients final : public AudioClients, public std::enable_shared_from_this<FakeAudioClients> {
public:
    enum class Topic { clients, defaultInput, running };

    static std::shared_ptr<FakeAudioClients> make();

    std::vector<AudioClient> clients() override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<std::uint32_t> defaultInput() override;
    // False for an input never set running.
    bool isRunningSomewhere(std::uint32_t input) override;
    std::unique_ptr<DeviceSubscription> listenToClients(Listener listener) override;
    std::unique_ptr<DeviceSubscription> listenToDefaultInput(Listener listener) override;
    std::unique_ptr<DeviceSubscription> listenToRunning(std::uint32_t input, Listener listener) override;

    // Each change notifies the listeners of its kind; the default input and the running states only
    // when they change.
    void setClients(std::vector<AudioClient> clients);
    void setRunningApplications(std::vector<RunningApplication> applications);
    void setDefaultInput(std::optional<std::uint32_t> input);
    void setRunning(std::uint32_t input, bool running);
    // An unreachable server fails every query and registration.
    void setReachable(bool reachable);
    // Registrations of `topic` are refused while set.
    void setRegistrationsFail(Topic topic, bool fail);

    std::size_t listenerCount() const;
    // The inputs with a running listener, each once, in order.
    std::vector<std::uint32_t> runningInputs() const;
    // Registrations accepted so far, those since removed included.
    int registrationCount() const;
    // The number of client lists asked for so far, refused ones included.
    int clientQueries() const;
    // Waits in real time until `condition` holds, re-checked after every query and change; false when
    // `timeout` passes first. Meant to catch the code's own threads, not to pass time.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    struct Registration {
        Topic topic = Topic::clients;
        std::uint32_t input = 0;
        std::shared_ptr<Listener> listener;
    };
    class Subscription;

    FakeAudioClients() = default;
    void checkReachable() const;
    std::unique_ptr<DeviceSubscription> add(Topic topic, std::uint32_t input, Listener listener);
    void notify(Topic topic, std::uint32_t input = 0);

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    mutable std::uint64_t changes_ = 0; // queries and changes, for waitUntil
    // Held while listeners are called; a subscription that ends waits for it.
    std::recursive_mutex notifying_;
    std::vector<AudioClient> clients_;
    std::vector<RunningApplication> applications_;
    std::optional<std::uint32_t> defaultInput_;
    std::map<std::uint32_t, bool> running_;
    bool reachable_ = true;
    std::map<Topic, bool> registrationsFail_;
    std::map<std::uint64_t, Registration> listeners_;
    std::uint64_t nextListener_ = 0;
    int registrations_ = 0;
    mutable int clientQueries_ = 0;
};

} // namespace platform
