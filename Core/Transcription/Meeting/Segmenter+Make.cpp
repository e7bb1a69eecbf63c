/*
 * Builds the segmenter used for meetings over a streaming voice detector, with its models looked
 * up beside the models root. Each call makes its own manager and state box, so two segmenters
 * never share what the detector remembers.
 */
#include "Core/Transcription/Meeting/Segmenter.h"

#include "Core/Dictation/Engine/ModelStore.h"
#include "Core/Transcription/Meeting/VadStateBox.h"
#include "Sonqua/Audio/VadConfig.h"
#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace tamsel {

std::shared_ptr<Segmenter> Segmenter::make(Duration minSilence, Duration maxUtterance) {
    ModelStore::configure();
    // The speech package's base folder: the models root without its last component.
    const auto base = sonqua::MLModelConfigurationUtils::defaultModelsDirectory().parent_path();
    sonqua::VadConfig config;
    config.defaultThreshold = 0.5f;
    config.debugMode = false;
    config.computeUnits = platform::ComputeUnits::cpuAndNeuralEngine;
    auto manager = std::make_shared<sonqua::VadManager>(config, base);
    auto box = std::make_shared<VadStateBox>(std::move(manager));
    // The lambda's copy of `box` keeps the detector and its stream state alive as long as the
    // segmenter holds it.
    return std::make_shared<Segmenter>(
        minSilence, maxUtterance, defaultContextFrames,
        [box](const std::vector<float>& frame) { return box->probability(frame); });
}

} // namespace tamsel
