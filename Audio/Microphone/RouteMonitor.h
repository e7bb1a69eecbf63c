#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/LidState.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/SerialQueue.h"

namespace tamsel {

// Which input should be captured, and when that answer may have changed. The route stream re-emits the
// default input whenever the server's default source changes and whenever the lid opens or closes; the
// queries read the sound server and the lid afresh on every call, hold no state and never throw: an
// unreachable server reads as no device, an empty list or false.
//
// Own it through a shared_ptr: the stream's end, from either side, stops the monitor through it.
class RouteMonitor : public std::enable_shared_from_this<RouteMonitor> {
public:
    // An input: the source's server id and its description.
    struct Device {
        std::uint32_t id = 0;
        std::string name;
        bool operator==(const Device&) const = default;
    };
    // One consumer, nothing dropped; an empty element means there is no usable default input.
    using RouteStream = platform::AsyncStream<std::optional<Device>>;

    RouteMonitor(std::shared_ptr<platform::AudioDevices> devices, std::shared_ptr<platform::LidState> lid);
    // Stops: nothing stays registered with the server or the lid.
    ~RouteMonitor();
    RouteMonitor(const RouteMonitor&) = delete;
    RouteMonitor& operator=(const RouteMonitor&) = delete;

    // A new route stream; an earlier one ends first. It yields nothing until the first change, and
    // ends at once when the server refuses the subscription.
    RouteStream changes();
    // Unregisters everything and ends the current stream; any time, any number of times.
    void stop();

    static std::optional<Device> currentDefaultInput(platform::AudioDevices& devices);
    // The inputs in order of preference: the default input when it records (and, with the lid closed,
    // is not built in), then (lid open) the built-in inputs, then every other one; each at most once,
    // only sources with a description, never a sink's monitor.
    static std::vector<Device> captureCandidates(platform::AudioDevices& devices, platform::LidState& lid);
    // The device's persistent name on the server, or nullopt when it has none (or is gone).
    static std::optional<std::string> inputUID(const Device& device, platform::AudioDevices& devices);
    static bool lidClosed(platform::LidState& lid);

private:
    void watchClamshell(const RouteStream::Continuation& continuation);

    const std::shared_ptr<platform::AudioDevices> devices_;
    const std::shared_ptr<platform::LidState> lid_;
    std::mutex mutex_;
    std::unique_ptr<platform::DeviceSubscription> listener_;
    std::optional<RouteStream::Continuation> continuation_;
    std::unique_ptr<platform::DeviceSubscription> clamshell_;
    std::uint64_t generation_ = 0; // which changes() call the fields above belong to
    // Server and lid events are answered here, one at a time, off the threads that report them.
    platform::SerialQueue queue_;
};

} // namespace tamsel
