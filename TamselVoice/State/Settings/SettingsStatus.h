#pragma once

#include <functional>
#include <memory>

#include "Platform/Log/Logger.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Tracked.h"

namespace platform {
class Permissions;
}

namespace tamsel::app {

// The permissions and the login item as the settings show them, read back from the platform whenever
// asked, never taken from a prompt's answer. Nothing is read until the first refresh, which the settings
// do before they show: reading asks the X server, the sound server and the autostart folder, which the
// launch's first window must not wait for. Every flag notifies only when it changes. Main thread only.
class SettingsStatus {
public:
    // Where each flag comes from.
    struct Sources {
        std::function<bool()> accessibilityTrusted;
        std::shared_ptr<platform::Permissions> permissions;
        // The login item counts as on when enabled or awaiting the user's approval.
        std::function<bool()> openAtLogin;
        // Registers or unregisters the login item and logs the outcome; never throws.
        std::function<void(bool enabled, const platform::Logger&)> setLoginItem;
        std::function<bool()> systemAudioPermitted;
    };

    static inline const platform::Logger logger{"com.tamselvoice", "settings"};

    // Runs a blocking step off the main thread, then its continuation on the main queue (unless the
    // owner is gone by then).
    using Await = std::function<void(std::function<void()> step, std::function<void()> then)>;

    // Reads nothing yet: every flag is false until the first refresh. The microphone prompt runs through
    // `await`.
    SettingsStatus(Sources sources, Await await);
    SettingsStatus(const SettingsStatus&) = delete;
    SettingsStatus& operator=(const SettingsStatus&) = delete;

    ObservationRegistrar registrar;
    Tracked<bool> accessibilityGranted{registrar, false};
    Tracked<bool> microphoneGranted{registrar, false};
    Tracked<bool> microphoneNotDetermined{registrar, false};
    Tracked<bool> openAtLogin{registrar, false};
    Tracked<bool> systemAudioGranted{registrar, false};

    // Reads the five flags again, in the order above.
    void refresh();
    // Whether refresh has run at least once.
    bool hasRead() const { return read_; }
    // Turns opening at login on or off, then shows what the login item reports, also after a failure.
    void setLoginItem(bool enabled);
    // The microphone row's action: the system prompt while undecided (then the flags are read again),
    // the microphone's settings pane otherwise.
    void requestMicrophone();

private:
    Sources sources_;
    Await await_;
    bool read_ = false;
};

} // namespace tamsel::app
