#pragma once

#include <filesystem>
#include <memory>

#include "Core/Speech/SpeechEngine.h"

namespace tamsel::bench {

// The app's speech engine on a model folder of the real recognizer, loaded and warmed up before the first
// dictation, as the app's engine is once it says ready (loading takes longer than the controller's rig
// waits on a busy machine); null when it fails to load the folder.
std::shared_ptr<SpeechEngine> readyEngine(const std::filesystem::path& folder);

} // namespace tamsel::bench
