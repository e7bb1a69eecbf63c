/*
 * Answers which input to capture by reading the sound server and the lid, and turns their events
 * into a stream of fresh answers. The queries are static and work only from what they are passed.
 * changes() registers a server listener and a lid watch; each event is handed to queue_, where the
 * default input is read again and yielded. The listener, the continuation and the lid watch are
 * shared under mutex_, and generation_ tells a changes() call whether stop() overtook it while it
 * was subscribing.
 */
#include "Audio/Microphone/RouteMonitor.h"

#include <algorithm>

#include "Platform/Audio/AudioDeviceError.h"

namespace tamsel {
namespace {

std::vector<platform::AudioSource> readSources(platform::AudioDevices& devices) {
    try {
        return devices.sources();
    } catch (const platform::AudioDeviceError&) {
        // An unreachable server and a server without sources look the same to the callers.
        return {};
    }
}

std::string readDefaultName(platform::AudioDevices& devices) {
    try {
        return devices.defaultSourceName();
    } catch (const platform::AudioDeviceError&) {
        return {};
    }
}

// The default input among `sources`: none when there is no default or it has no description.
const platform::AudioSource* defaultIn(const std::vector<platform::AudioSource>& sources,
                                       const std::string& defaultName) {
    // Without this check an empty default name could match a source whose own name is empty.
    if (defaultName.empty()) {
        return nullptr;
    }
    const auto found = std::find_if(sources.begin(), sources.end(), [&](const platform::AudioSource& source) {
        return source.name == defaultName;
    });
    if (found == sources.end() || found->description.empty()) {
        return nullptr;
    }
    // Points into the caller's vector, so `sources` must outlive the result; both callers copy the
    // index and description out while their list is still alive.
    return &*found;
}

} // namespace

RouteMonitor::RouteMonitor(std::shared_ptr<platform::AudioDevices> devices,
                           std::shared_ptr<platform::LidState> lid)
    : devices_(std::move(devices)), lid_(std::move(lid)) {}

RouteMonitor::~RouteMonitor() {
    stop();
}

std::optional<RouteMonitor::Device> RouteMonitor::currentDefaultInput(platform::AudioDevices& devices) {
    const std::string defaultName = readDefaultName(devices);
    if (defaultName.empty()) {
        return std::nullopt;
    }
    // The name and the list come from two separate reads. If the default changes in between and
    // its name is not in the list, the answer is nullopt.
    const auto sources = readSources(devices);
    const platform::AudioSource* source = defaultIn(sources, defaultName);
    if (!source) {
        return std::nullopt;
    }
    return Device{source->index, source->description};
}

// Example: the sources are built-in 3, USB 7, monitor 9 and HDMI 12, and the default is 7. With
// the lid open the result is 7, 3, 12; with it closed, 3 is skipped and the result is 7, 12.
std::vector<RouteMonitor::Device> RouteMonitor::captureCandidates(platform::AudioDevices& devices,
                                                                  platform::LidState& lid) {
    const bool closed = lidClosed(lid);
    const std::string defaultName = readDefaultName(devices);
    const auto sources = readSources(devices);

    std::vector<Device> result;
    const auto contains = [&](std::uint32_t id) {
        return std::any_of(result.begin(), result.end(),
                           [&](const Device& device) { return device.id == id; });
    };
    // A sink's monitor can be the server's default source, and currentDefaultInput() would return
    // it; here it is refused.
    if (const platform::AudioSource* preferred = defaultIn(sources, defaultName);
        preferred && !preferred->isMonitor() && !(closed && preferred->isBuiltIn())) {
        result.push_back({preferred->index, preferred->description});
    }

    // Built-in inputs first, then every other input, each group in the server's order.
    std::vector<const platform::AudioSource*> inputs;
    for (const auto& source : sources) {
        if (!source.isMonitor()) {
            inputs.push_back(&source);
        }
    }
    // The stable form is needed to keep the server's order inside each group.
    std::stable_partition(inputs.begin(), inputs.end(),
                          [](const platform::AudioSource* source) { return source->isBuiltIn(); });
    for (const platform::AudioSource* source : inputs) {
        // contains() drops the default input already placed first, along with any repeated id.
        if ((closed && source->isBuiltIn()) || source->description.empty() || contains(source->index)) {
            continue;
        }
        result.push_back({source->index, source->description});
    }
    return result;
}

std::optional<std::string> RouteMonitor::inputUID(const Device& device, platform::AudioDevices& devices) {
    for (const auto& source : readSources(devices)) {
        if (source.index == device.id) {
            return source.name.empty() ? std::nullopt : std::optional<std::string>(source.name);
        }
    }
    return std::nullopt;
}

bool RouteMonitor::lidClosed(platform::LidState& lid) {
    try {
        return lid.lidClosed();
    } catch (...) {
        // A lid that cannot be read counts as open, so the built-in inputs stay among the
        // candidates.
        return false;
    }
}

RouteMonitor::RouteStream RouteMonitor::changes() {
    stop();
    auto [stream, continuation] = RouteStream::makeStream(platform::BufferingPolicy::unbounded());
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
        continuation_ = continuation;
    }

    // Each event reads the default input again and yields it, on the monitor's queue.
    const auto devices = devices_;
    const auto reread = [this, devices, continuation] {
        queue_.async([devices, continuation] { continuation.yield(currentDefaultInput(*devices)); });
    };
    std::unique_ptr<platform::DeviceSubscription> listener;
    try {
        listener = devices_->subscribe([reread](platform::AudioDeviceChange change) {
            if (change == platform::AudioDeviceChange::defaultSource) {
                reread();
            }
        });
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            // A newer changes() call may have stored its own continuation by now, and that one
            // must stay.
            if (generation_ == generation) {
                continuation_.reset();
            }
        }
        continuation.finish();
        return std::move(stream);
    }
    {
        std::lock_guard lock(mutex_);
        // On this return the lock is released before `listener` is destroyed, so ending the
        // subscription does not happen under mutex_.
        if (generation_ != generation || !continuation_) {
            return std::move(stream); // stopped meanwhile; `listener` goes with this scope
        }
        listener_ = std::move(listener);
    }
    watchClamshell(continuation);
    // The handler holds the monitor weakly, so an open stream does not keep it alive.
    continuation.onTermination([weak = weak_from_this()](platform::TerminationReason) {
        if (const auto monitor = weak.lock()) {
            monitor->stop();
        }
    });
    return std::move(stream);
}

void RouteMonitor::watchClamshell(const RouteStream::Continuation& continuation) {
    const auto devices = devices_;
    std::unique_ptr<platform::DeviceSubscription> clamshell;
    try {
        clamshell = lid_->watch([this, devices, continuation] {
            queue_.async([devices, continuation] { continuation.yield(currentDefaultInput(*devices)); });
        });
    } catch (...) {
        return; // the stream reports default-input changes only
    }
    if (!clamshell) {
        return;
    }
    std::lock_guard lock(mutex_);
    // stop() may have run while the watch was being registered. The watch is then not stored and
    // ends on return, after the lock is released.
    if (continuation_) {
        clamshell_ = std::move(clamshell);
    }
}

void RouteMonitor::stop() {
    std::unique_ptr<platform::DeviceSubscription> listener;
    std::optional<RouteStream::Continuation> continuation;
    std::unique_ptr<platform::DeviceSubscription> clamshell;
    {
        std::lock_guard lock(mutex_);
        listener = std::move(listener_);
        continuation = std::move(continuation_);
        // Moving from an optional leaves it engaged, so without this reset the tests of
        // continuation_ elsewhere would still see a running stream.
        continuation_.reset();
        clamshell = std::move(clamshell_);
        // Raised even when nothing was registered, because a changes() call may be between taking
        // its number and storing its listener.
        ++generation_;
    }
    // Outside the lock: ending a subscription waits for a listener call in progress, and finishing the
    // stream runs its termination handler, which comes back here and finds nothing to do.
    clamshell.reset();
    listener.reset();
    if (continuation) {
        continuation->finish();
    }
}

} // namespace tamsel
