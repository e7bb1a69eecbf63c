/*
 * Binds the microphone to the running machine by filling its environment with the platform's
 * services.
 */
#include "Audio/Microphone/MicrophoneEnvironment.h"

namespace tamsel {

MicrophoneEnvironment MicrophoneEnvironment::system() {
    return {platform::SystemClock::shared(), platform::AudioDevices::system(),
            platform::LidState::installed(), platform::Permissions::system()};
}

} // namespace tamsel
