#pragma once

#include <functional>
#include <memory>

namespace platform {

// Whether the system's network can carry traffic now.
enum class PathStatus {
    // Connected: at least to the local network.
    satisfied,
    // No usable connection.
    unsatisfied,
};

// Watches the system's network path: each watch first tells the path as it stands when the watch
// begins, then every change.
class PathMonitor {
public:
    using UpdateHandler = std::function<void(PathStatus)>;

    // One watch; dropping it stops the updates: once the destructor returns, the handler is not
    // running and is never called again.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~PathMonitor() = default;

    // Starts a watch. The handler may run on any thread the monitor picks, never on two at once. Start
    // and drop watches on the main thread.
    [[nodiscard]] virtual std::unique_ptr<Watch> start(UpdateHandler update) = 0;

    // The monitor the process asks, at the time of each call: until the app installs one, a monitor
    // that never tells anything.
    static std::shared_ptr<PathMonitor> installed();
    // Replaces the process-wide one; nullptr restores the silent one.
    static void install(std::shared_ptr<PathMonitor> monitor);
};

} // namespace platform
