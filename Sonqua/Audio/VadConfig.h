#pragma once

#include "Platform/ML/ComputeUnits.h"

namespace sonqua {

// How a VadManager judges windows and where it loads its model.
struct VadConfig {
    // A window whose probability reaches this is voice; also where segmentation and streaming start.
    float defaultThreshold = 0.85f;
    // Carried and reported back; changes no behaviour.
    bool debugMode = false;
    platform::ComputeUnits computeUnits = platform::ComputeUnits::cpuAndNeuralEngine;

    // Threshold 0.85, no debug mode, CPU and Neural Engine.
    static VadConfig defaultConfig() { return {}; }

    friend bool operator==(const VadConfig&, const VadConfig&) = default;
};

} // namespace sonqua
