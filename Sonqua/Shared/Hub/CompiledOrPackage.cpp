/*
 * Loads a model by name from a folder, preferring the compiled bundle, which saves the compile
 * step, over the source package.
 */
#include "Sonqua/Shared/Hub/CompiledOrPackage.h"

#include <string>

#include "Sonqua/Shared/Hub/HubFiles.h"

namespace sonqua {

std::shared_ptr<platform::Model> loadCompiledOrPackage(std::string_view name,
                                                       const std::filesystem::path& directory,
                                                       const platform::ModelConfiguration& configuration) {
    // The suffix is appended to the name rather than set as an extension, so a name with a dot,
    // such as "model-0.6b", stays whole.
    const std::filesystem::path compiled = directory / (std::string(name) + ".mlmodelc");
    if (HubFiles::exists(compiled)) {
        return platform::Model::load(compiled, configuration);
    }
    const std::filesystem::path package = directory / (std::string(name) + ".mlpackage");
    if (HubFiles::exists(package)) {
        return platform::Model::load(platform::Model::compileModel(package), configuration);
    }
    return nullptr;
}

} // namespace sonqua
