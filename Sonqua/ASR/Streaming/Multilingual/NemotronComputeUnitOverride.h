#pragma once

#include <string>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// Lets a developer pin one model stage to particular compute units through an environment variable,
// without touching the configuration the recognizer was made with.
struct NemotronComputeUnitOverride {
    // Unset: `base`. Set to CPU, CPU_ONLY, CPU_AND_GPU, ALL or CPU_AND_NE (compared after upper-casing,
    // untrimmed): a default configuration with only those units, nothing else of `base` carried over.
    // Any other value is logged and ignored.
    static platform::ModelConfiguration
    apply(const std::string& variable, const platform::ModelConfiguration& base, const AppLogger& logger);
};

} // namespace sonqua
