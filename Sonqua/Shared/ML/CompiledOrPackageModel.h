#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"

namespace sonqua {

// Loads a model that a folder holds compiled ("<name>.mlmodelc") or as a source package
// ("<name>.mlpackage", compiled first), as the package's small model pairs ship.
struct CompiledOrPackageModel {
    CompiledOrPackageModel() = delete;

    // The compiled form when it exists (as any kind of entry), else the package's; null when the folder
    // holds neither. The runtime's load and compile errors pass through.
    static std::shared_ptr<platform::Model> load(std::string_view name,
                                                 const std::filesystem::path& directory,
                                                 const platform::ModelConfiguration& configuration);
};

} // namespace sonqua
