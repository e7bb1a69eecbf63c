/*
 * Publishes the permissions and the login item as tracked flags by asking the platform anew each
 * time. Turning the login item on or off and answering the microphone prompt both end in such a
 * reading, so the flags show the resulting state and not the one asked for.
 */
#include "TamselVoice/State/Settings/SettingsStatus.h"

#include <utility>

#include "Platform/Audio/Permissions.h"

namespace tamsel::app {

SettingsStatus::SettingsStatus(Sources sources, Await await)
    : sources_(std::move(sources)), await_(std::move(await)) {}

void SettingsStatus::refresh() {
    // Set before the flags, so whoever a changed flag notifies already finds hasRead true.
    read_ = true;
    accessibilityGranted.set(sources_.accessibilityTrusted());
    microphoneGranted.set(sources_.permissions->microphoneAuthorization() ==
                          platform::CaptureAuthorization::authorized);
    // A refused microphone leaves both flags false, which tells it apart from one not asked about
    // yet.
    microphoneNotDetermined.set(sources_.permissions->microphoneAuthorization() ==
                                platform::CaptureAuthorization::notDetermined);
    openAtLogin.set(sources_.openAtLogin());
    systemAudioGranted.set(sources_.systemAudioPermitted());
}

void SettingsStatus::setLoginItem(bool enabled) {
    sources_.setLoginItem(enabled, logger);
    openAtLogin.set(sources_.openAtLogin());
}

void SettingsStatus::requestMicrophone() {
    // Asks the platform and not the flag, which is still false before the first refresh and would
    // lead to the settings pane instead of the prompt.
    if (sources_.permissions->microphoneAuthorization() != platform::CaptureAuthorization::notDetermined) {
        platform::Permissions::openMicrophonePane();
        return;
    }
    // The prompt's answer is not taken at its word: the flags are read back afterwards.
    await_([permissions = sources_.permissions] { permissions->requestMicrophoneAccess(); },
           [this] { refresh(); });
}

} // namespace tamsel::app
