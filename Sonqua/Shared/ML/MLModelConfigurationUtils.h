#pragma once

#include <filesystem>
#include <optional>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua::MLModelConfigurationUtils {

// A configuration with these compute units and low-precision GPU accumulation allowed.
platform::ModelConfiguration defaultConfiguration(platform::ComputeUnits computeUnits);
// Application Support/Sonqua/Models, or the repository's folder in it. Nothing is created on disk.
std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo = std::nullopt);

} // namespace sonqua::MLModelConfigurationUtils
