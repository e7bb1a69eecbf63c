#pragma once

#include <memory>

namespace platform {

// The places in the desktop's settings where the user grants what the app cannot ask for in place. Main
// thread.
class PermissionPanes {
public:
    // `shortcuts` is where the desktop's portal keeps the shortcuts it bound for apps.
    enum class Pane { accessibility, microphone, systemAudio, calendars, shortcuts };

    virtual ~PermissionPanes() = default;

    // Brings up the desktop's settings on `pane`; nothing when the desktop has no such place.
    virtual void open(Pane pane) = 0;

    // The launcher the process uses, asked at the time of each call: until the app installs one, a
    // launcher that opens nothing.
    static std::shared_ptr<PermissionPanes> installed();
    // Replaces the process-wide one; nullptr restores the one that opens nothing.
    static void install(std::shared_ptr<PermissionPanes> panes);
};

} // namespace platform
