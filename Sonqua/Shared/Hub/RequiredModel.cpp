/*
 * Wraps the model loader so that a null result becomes an exception naming the model, and builds
 * the path of the models folder.
 */
#include "Sonqua/Shared/Hub/RequiredModel.h"

#include <string>

#include "Platform/Foundation/StandardDirectories.h"
#include "Sonqua/Shared/Hub/CompiledOrPackage.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

std::shared_ptr<platform::Model> loadRequiredModel(std::string_view family, std::string_view name,
                                                   const std::filesystem::path& directory,
                                                   platform::ComputeUnits computeUnits) {
    auto model = loadCompiledOrPackage(name, directory, {.computeUnits = computeUnits});
    if (model == nullptr) {
        throw ASRError::processingFailed(std::string(family) + " model not found: " + std::string(name));
    }
    return model;
}

std::filesystem::path modelsRootDirectoryOrTemporary() {
    const std::filesystem::path support = platform::StandardDirectories::applicationSupport();
    // An empty base would leave the relative path "Sonqua/Models", which resolves against whatever
    // the working directory happens to be.
    const std::filesystem::path base = support.empty() ? platform::StandardDirectories::temporary() : support;
    return base / "Sonqua" / "Models";
}

} // namespace sonqua
