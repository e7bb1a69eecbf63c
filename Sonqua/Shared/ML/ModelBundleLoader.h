#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// How an engine reports a bundle it cannot use, each in its own error type. Both must throw.
struct ModelBundleFailures {
    std::function<void(const std::string& fileName)> throwNotFound;
    std::function<void(const std::string& fileName, const std::exception& underlying)> throwCorrupted;
};

// The compiled bundle `fileName` of `folder`, loaded on `units`; logs "Loaded <fileName>" to `logger`.
// A bundle that is not there goes to throwNotFound, one the runtime fails to load to throwCorrupted with
// the runtime's error.
std::shared_ptr<platform::Model> loadModelBundle(const std::filesystem::path& folder,
                                                 const std::string& fileName, platform::ComputeUnits units,
                                                 const AppLogger& logger,
                                                 const ModelBundleFailures& failures);

} // namespace sonqua
