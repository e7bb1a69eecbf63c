#pragma once

#include <memory>

namespace sonqua {
class VadManager;
}

namespace tamsel {

// The voice-activity detector meetings cut their utterances with, loaded from the speech package's
// models (downloaded first when missing). Throws the load's errors.
std::shared_ptr<sonqua::VadManager> loadMeetingVoiceActivity();

} // namespace tamsel
