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

    friend bool operator==(const ModelConfiguration&, const ModelConfiguration&) = default;
};

} // namespace platform
