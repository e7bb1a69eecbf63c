/*
 * Separates a missing bundle from one that fails to load and reports each through the caller's
 * callbacks.
 */
#include "Sonqua/Shared/ML/ModelBundleLoader.h"

#include <system_error>

#include "Platform/ML/ModelConfiguration.h"

namespace sonqua {

std::shared_ptr<platform::Model> loadModelBundle(const std::filesystem::path& folder,
                                                 const std::string& fileName, platform::ComputeUnits units,
                                                 const AppLogger& logger,
                                                 const ModelBundleFailures& failures) {
    const std::filesystem::path bundle = folder / fileName;
    std::error_code existence;
    // The error_code overload does not throw, so a failed lookup also counts as not found.
    if (!std::filesystem::exists(bundle, existence)) {
        failures.throwNotFound(fileName);
    }
    platform::ModelConfiguration configuration;
    configuration.computeUnits = units;
    std::shared_ptr<platform::Model> model;
    try {
        model = platform::Model::load(bundle, configuration);
    } catch (const std::exception& error) {
        // Control must not come back from this call: model is still null here and would be logged
        // as loaded and returned.
        failures.throwCorrupted(fileName, error);
    }
    logger.info("Loaded " + fileName);
    return model;
}

} // namespace sonqua
