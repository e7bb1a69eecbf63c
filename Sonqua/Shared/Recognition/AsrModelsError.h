#pragma once

#include <filesystem>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The error of the recognizer's model sets, shared by the per-language sets and the vocabulary
// boosting models. Each case has one fixed description.
class AsrModelsError : public platform::Error {
public:
    enum class Case { modelNotFound, downloadFailed, loadingFailed, modelCompilationFailed };

    static AsrModelsError modelNotFound(std::string name, std::filesystem::path location);
    static AsrModelsError downloadFailed(std::string message);
    static AsrModelsError loadingFailed(std::string message);
    static AsrModelsError modelCompilationFailed(std::string message);

    Case errorCase() const { return case_; }
    // The model or file name of modelNotFound, the message of the other cases.
    const std::string& detail() const { return detail_; }
    // Where modelNotFound looked; empty for the other cases.
    const std::filesystem::path& location() const { return location_; }
    std::string errorDescription() const { return what(); }

private:
    AsrModelsError(Case errorCase, const std::string& description, std::string detail)
        : Error(description), case_(errorCase), detail_(std::move(detail)) {}

    Case case_;
    std::string detail_;
    std::filesystem::path location_;
};

} // namespace sonqua
