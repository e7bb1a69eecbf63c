#pragma once

#include <memory>

#include "Platform/Net/PathMonitor.h"

// GIO's type, declared here so that the header stays free of GLib.
typedef struct _GNetworkMonitor GNetworkMonitor;

namespace platform {

// The network path as GIO's network monitor tells it: NetworkManager or the network portal where the
// system has them, the kernel's routing table (netlink) otherwise, so that without any network service
// the path is usable while the machine has a default route. Each watch first hears the monitor's answer
// as it stands, then every "network-changed" signal (a route came or went) and every change of its
// "network-available" property (NetworkManager's answer changed). A watch's updates run on the thread
// that emits the signal: for the system's monitor, a thread of this monitor's own that runs its main context.
// Built into the GLib desktop module (GLibDesktopModule), behind GioPathMonitor.
class GNetworkPathMonitor final : public PathMonitor {
public:
    // The system's monitor (GIO's default one).
    GNetworkPathMonitor();
    // `monitor`, of which the monitor keeps a reference; its signals reach the watches on the thread that
    // emits them.
    explicit GNetworkPathMonitor(GNetworkMonitor* monitor);
    ~GNetworkPathMonitor() override;
    GNetworkPathMonitor(const GNetworkPathMonitor&) = delete;
    GNetworkPathMonitor& operator=(const GNetworkPathMonitor&) = delete;

    std::unique_ptr<Watch> start(UpdateHandler update) override;

private:
    class Loop;
    class GioWatch;

    std::unique_ptr<Loop> loop_;
    GNetworkMonitor* monitor_ = nullptr;
};

} // namespace platform
