#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Audio/AudioClients.h"
#include "Platform/Audio/PulseAudio/PulseLoop.h"

namespace platform {

// AudioClients on a PulseAudio server through the client library's threaded main loop, on a connection
// of its own (a connection has one event subscription). Listeners are served from one subscription to
// clients, recording streams, sources and the server, renewed with every new connection; the default
// input and the inputs' running states are read again after their change events and compared with
// what was seen before, so listeners hear of real changes only.
class PulseAudioClients final : public AudioClients, public std::enable_shared_from_this<PulseAudioClients> {
public:
    // Connects on first use, to the server that PULSE_SERVER names or else the user's own.
    static std::shared_ptr<PulseAudioClients> make();
    ~PulseAudioClients() override;

    std::vector<AudioClient> clients() override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<std::uint32_t> defaultInput() override;
    bool isRunningSomewhere(std::uint32_t input) override;
    std::unique_ptr<DeviceSubscription> listenToClients(Listener listener) override;
    std::unique_ptr<DeviceSubscription> listenToDefaultInput(Listener listener) override;
    std::unique_ptr<DeviceSubscription> listenToRunning(std::uint32_t input, Listener listener) override;

private:
    enum class Topic { clients, defaultInput, running };
    struct Registration {
        Topic topic = Topic::clients;
        std::uint32_t input = 0; // for `running`
        Listener listener;
    };
    class Subscription;

    PulseAudioClients();

    std::unique_ptr<DeviceSubscription> add(Registration registration);
    void remove(std::uint64_t id);

    // With the loop's lock held.
    void startSubscription(pa_context* context);
    bool readRunning(pa_context* context, std::uint32_t input);
    void notify(Topic topic, std::uint32_t input = 0);
    void keepRead(pa_operation* operation);
    static void eventArrived(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                             void* userdata);
    static void defaultsArrived(pa_context* context, const pa_server_info* info, void* userdata);
    static void sourceArrived(pa_context* context, const pa_source_info* info, int eol, void* userdata);

    std::shared_ptr<PulseLoop> loop_;
    // Guarded by the loop's lock.
    std::map<std::uint64_t, Registration> listeners_;
    std::uint64_t nextListener_ = 0;
    std::string defaultSource_;
    std::map<std::uint32_t, bool> running_;   // the last state seen of each input listened to
    std::vector<pa_operation*> pendingReads_; // reads whose callbacks point at this object
};

} // namespace platform
