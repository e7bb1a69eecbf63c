#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"

namespace sonqua {

// The model `name` of `directory`: its compiled bundle ("<name>.mlmodelc") when one is there, else its
// source package ("<name>.mlpackage") compiled afresh (the compiled result is not kept). Null when
// neither is there, so that each engine reports the absence with its own error; the runtime's load and
// compile errors pass through.
std::shared_ptr<platform::Model> loadCompiledOrPackage(std::string_view name,
                                                       const std::filesystem::path& directory,
                                                       const platform::ModelConfiguration& configuration);

} // namespace sonqua
