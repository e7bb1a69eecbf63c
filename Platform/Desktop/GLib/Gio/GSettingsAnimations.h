#pragma once

namespace platform {

// GNOME's org.gnome.desktop.interface enable-animations, read through GSettings, behind ReduceMotion; built
// into the GLib desktop module (GLibDesktopModule).
class GSettingsAnimations {
public:
    GSettingsAnimations() = delete;

    // True when the setting is false; false when it is true or the schema is not installed.
    static bool disabled();
};

} // namespace platform
