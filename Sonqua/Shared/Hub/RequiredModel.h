#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"

namespace sonqua {

// The model `name` of `directory`, compiled or as a source package, on these compute units. Throws
// ASRError::processingFailed "<family> model not found: <name>" when neither form is there; the
// runtime's load and compile errors pass through.
std::shared_ptr<platform::Model> loadRequiredModel(std::string_view family, std::string_view name,
                                                   const std::filesystem::path& directory,
                                                   platform::ComputeUnits computeUnits);

// Application Support/Sonqua/Models, or the temporary folder's Sonqua/Models where the system names
// no Application Support folder. Nothing is created on disk.
std::filesystem::path modelsRootDirectoryOrTemporary();

} // namespace sonqua
