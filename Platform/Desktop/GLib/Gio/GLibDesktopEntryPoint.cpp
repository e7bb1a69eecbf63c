// The GLib desktop module's entry point: the GIO back ends for GLibDesktopModule.
#include <memory>

#include "Platform/Desktop/GLib/Gio/AccessibilityBusSwitch.h"
#include "Platform/Desktop/GLib/Gio/GNetworkPathMonitor.h"
#include "Platform/Desktop/GLib/Gio/GSettingsAnimations.h"
#include "Platform/Desktop/GLibDesktopModule.h"
#include "Platform/Log/ModuleLogHost.h"

namespace {

// Takes a null monitor as the request for GIO's default one, whose constructor also starts the
// loop thread; a given monitor gets no thread, and its signals arrive wherever they are emitted.
std::shared_ptr<platform::PathMonitor> pathMonitor(GNetworkMonitor* monitor) {
    if (monitor == nullptr) {
        return std::make_shared<platform::GNetworkPathMonitor>();
    }
    return std::make_shared<platform::GNetworkPathMonitor>(monitor);
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool
tamsel_glib_desktop_back_end(const platform::ModuleLogHost* host,
                             platform::GLibDesktopModule::BackEnd* backEnd) {
    // Checked before anything is written, so a refusal leaves the caller's BackEnd as it was.
    if (host == nullptr || host->record == nullptr || backEnd == nullptr) {
        return false;
    }
    // Set up before the pointers are handed over, so no back end can run, and log, ahead of it.
    platform::forwardModuleLog(*host);
    backEnd->pathMonitor = pathMonitor;
    backEnd->animationsDisabled = platform::GSettingsAnimations::disabled;
    backEnd->switchOnAccessibility = platform::AccessibilityBusSwitch::switchOn;
    return true;
}
