#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Log/ModuleLogHost.h"
#include "Platform/Net/PathMonitor.h"

// GIO's type, declared here so that the header stays free of GLib (which does not mix with Qt).
typedef struct _GNetworkMonitor GNetworkMonitor;

namespace platform {

// The desktop back ends built on GIO (GLib/Gio/): the network monitor, the reduce-motion setting and the
// accessibility bus's switch. GIO brings its mount, block device and SELinux libraries, which the app
// would otherwise map and relocate at every start, before its first window, although it asks none of
// these until later; so they live in a module of their own, opened on the first call, from any thread.
// The module is never closed. When it cannot be opened, each answers as the desktop without that service
// would: a monitor that never tells anything, motion not reduced, the switch left alone; the reason is
// logged once.
class GLibDesktopModule {
public:
    // `moduleFile` is found along the program's library path.
    explicit GLibDesktopModule(std::string moduleFile = moduleFileName);
    GLibDesktopModule(const GLibDesktopModule&) = delete;
    GLibDesktopModule& operator=(const GLibDesktopModule&) = delete;

    // A path monitor over `monitor`, or over GIO's default one, on a thread of its own, when `monitor` is
    // nullptr; nullptr when the module cannot be opened.
    std::shared_ptr<PathMonitor> pathMonitor(GNetworkMonitor* monitor);
    // Whether GNOME's interface settings turn animations off.
    bool animationsDisabled();
    // Switches the session's accessibility on where it is off; true when it did so now.
    bool switchOnAccessibility();

    // The process's one, behind GioPathMonitor, ReduceMotion and the AT-SPI session.
    static GLibDesktopModule& shared();

    static constexpr const char* moduleFileName = "libtamsel_glib_desktop.so";

    // What the entry point fills in.
    struct BackEnd {
        std::shared_ptr<PathMonitor> (*pathMonitor)(GNetworkMonitor* monitor) = nullptr;
        bool (*animationsDisabled)() = nullptr;
        bool (*switchOnAccessibility)() = nullptr;
    };
    // The C function the module exports: false when it cannot make the back end.
    using EntryPoint = bool (*)(const ModuleLogHost* host, BackEnd* backEnd);
    static constexpr const char* entryPointName = "tamsel_glib_desktop_back_end";

private:
    const BackEnd& opened();

    const std::string moduleFile_;
    std::once_flag opened_;
    BackEnd backEnd_;
};

} // namespace platform
