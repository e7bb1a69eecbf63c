#pragma once

#include <memory>

#include "Platform/Net/PathMonitor.h"

// GIO's type, declared here so that the header stays free of GLib (which does not mix with Qt).
typedef struct _GNetworkMonitor GNetworkMonitor;

namespace platform {

// The network path as GIO's network monitor tells it (see Gio/GNetworkPathMonitor.h), from the GLib
// desktop module (GLibDesktopModule), opened when the first monitor is made. When the module cannot be
// opened, the monitor never tells anything, like the one the process has before the app installs its own.
class GioPathMonitor final : public PathMonitor {
public:
    // The system's monitor (GIO's default one).
    GioPathMonitor();
    // `monitor`, of which the monitor keeps a reference; its signals reach the watches on the thread that
    // emits them.
    explicit GioPathMonitor(GNetworkMonitor* monitor);
    ~GioPathMonitor() override;
    GioPathMonitor(const GioPathMonitor&) = delete;
    GioPathMonitor& operator=(const GioPathMonitor&) = delete;

    std::unique_ptr<Watch> start(UpdateHandler update) override;

private:
    std::shared_ptr<PathMonitor> monitor_;
};

} // namespace platform
