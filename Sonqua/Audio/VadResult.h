#pragma once

#include "Sonqua/Audio/VadState.h"

namespace sonqua {

// One window's verdict.
struct VadResult {
    // As the model gives it.
    float probability = 0;
    // probability >= the manager's threshold.
    bool isVoiceActive = false;
    // Wall-clock seconds of this window's work.
    double processingTime = 0;
    // The state to pass with the next window.
    VadState outputState;

    friend bool operator==(const VadResult&, const VadResult&) = default;
};

} // namespace sonqua
