#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/PulseAudio/PulseLoop.h"

namespace platform {

// AudioDevices on a PulseAudio server through the client library's threaded main loop. Listeners are
// served from one server subscription, renewed with every new connection; default changes are found by
// reading the server's defaults again after each of its change events.
class PulseAudioDevices final : public AudioDevices, public std::enable_shared_from_this<PulseAudioDevices> {
public:
    // Connects on first use, to the server that PULSE_SERVER names or else the user's own.
    static std::shared_ptr<PulseAudioDevices> make();
    ~PulseAudioDevices() override;

    std::vector<AudioSource> sources() override;
    std::vector<AudioSink> sinks() override;
    std::string defaultSourceName() override;
    std::string defaultSinkName() override;
    std::unique_ptr<DeviceSubscription> subscribe(Listener listener) override;
    std::unique_ptr<RecordStream> makeRecordStream(const RecordStream::Options& options) override;

private:
    struct Defaults {
        std::string source;
        std::string sink;
    };
    class Subscription;

    PulseAudioDevices();

    // With the loop's lock held.
    Defaults readDefaults(pa_context* context);
    void startSubscription(pa_context* context);
    void unsubscribe(std::uint64_t id);
    void notify(AudioDeviceChange change);
    static void eventArrived(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                             void* userdata);
    static void defaultsArrived(pa_context* context, const pa_server_info* info, void* userdata);

    std::shared_ptr<PulseLoop> loop_;
    // Guarded by the loop's lock.
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextListener_ = 0;
    Defaults defaults_;
    std::vector<pa_operation*> pendingReads_; // default reads whose callbacks point at this object
};

} // namespace platform
