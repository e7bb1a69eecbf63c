/*
 * Assembles model configurations and the models path from plain values, with no state kept between
 * calls.
 */
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

#include "Platform/Foundation/StandardDirectories.h"

namespace sonqua::MLModelConfigurationUtils {

platform::ModelConfiguration defaultConfiguration(platform::ComputeUnits computeUnits) {
    platform::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo) {
    auto root = platform::StandardDirectories::applicationSupport() / "Sonqua" / "Models";
    // Without a repository the caller gets the parent folder that the repositories' folders share.
    if (repo) {
        root /= repo->folderName();
    }
    return root;
}

} // namespace sonqua::MLModelConfigurationUtils
