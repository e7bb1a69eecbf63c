#include "Core/Speech/MeetingVoiceActivity.h"

#include "Core/Speech/ModelStore.h"
#include "Sonqua/Audio/VadConfig.h"
#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace tamsel {

std::shared_ptr<sonqua::VadManager> loadMeetingVoiceActivity() {
    ModelStore::configure();
    // The speech package's base folder: the models root without its last component.
    const auto base = sonqua::MLModelConfigurationUtils::defaultModelsDirectory().parent_path();
    sonqua::VadConfig config;
    config.defaultThreshold = 0.5f;
    config.debugMode = false;
    config.computeUnits = platform::ComputeUnits::cpuAndNeuralEngine;
    return std::make_shared<sonqua::VadManager>(config, base);
}

} // namespace tamsel
