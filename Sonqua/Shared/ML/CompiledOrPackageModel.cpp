/*
 * Prefers a compiled model over a source package, so a folder holding both forms never pays for a
 * compile.
 */
#include "Sonqua/Shared/ML/CompiledOrPackageModel.h"

#include <string>

#include "Sonqua/Shared/Hub/HubFiles.h"

namespace sonqua {

namespace fs = std::filesystem;

std::shared_ptr<platform::Model>
CompiledOrPackageModel::load(std::string_view name, const fs::path& directory,
                             const platform::ModelConfiguration& configuration) {
    // The extension is appended rather than substituted, so a dotted name keeps its tail: "a.b"
    // becomes "a.b.mlmodelc", not "a.mlmodelc".
    const fs::path compiled = directory / (std::string(name) + ".mlmodelc");
    if (HubFiles::exists(compiled)) {
        return platform::Model::load(compiled, configuration);
    }
    const fs::path package = directory / (std::string(name) + ".mlpackage");
    if (HubFiles::exists(package)) {
        return platform::Model::load(platform::Model::compileModel(package), configuration);
    }
    return nullptr;
}

} // namespace sonqua
