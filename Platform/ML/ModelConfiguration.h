#pragma once

#include <optional>
#include <string>

#include "Platform/ML/ComputeUnits.h"

namespace platform {

// How a model is loaded.
struct ModelConfiguration {
    ComputeUnits computeUnits = ComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;
    // The function of a multifunction bundle; none loads the bundle's default function.
    std::optional<std::string> functionName;
    // Threads one prediction may use; none takes the bundle's choice (one when it makes none). Held to
    // 1 to the machine's cores.
    std::optional<int> threadCount;

    friend bool operator==(const ModelConfiguration&, const ModelConfiguration&) = default;
};

} // namespace platform
