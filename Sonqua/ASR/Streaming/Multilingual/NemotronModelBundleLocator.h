#pragma once

#include <filesystem>
#include <string>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// Finds a stage's compiled bundle in a variant folder. When only the source package is there it
// compiles it once and keeps the compiled bundle beside the package, so later loads find it at once.
struct NemotronModelBundleLocator {
    // The compiled bundle, the cached compile of the package, or a fresh compile (in the temporary
    // folder when it cannot be kept beside the package, with a warning). Throws
    // ASRError.processingFailed when neither is there, and the compiler's error unchanged.
    static std::filesystem::path locate(const std::filesystem::path& folder, const std::string& compiledName,
                                        const std::string& packageName, const AppLogger& logger);
};

} // namespace sonqua
