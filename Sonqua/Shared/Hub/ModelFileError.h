#pragma once

#include <filesystem>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// A model file or bundle that is missing or unusable, with the path it concerns.
class ModelFileError : public platform::FileError {
public:
    enum class Code {
        fileNoSuchFile,
        fileReadCorruptFile,
    };

    ModelFileError(Code code, std::filesystem::path path, const std::string& description)
        : platform::FileError(description), code_(code), path_(std::move(path)) {}

    Code code() const { return code_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Code code_;
    std::filesystem::path path_;
};

} // namespace sonqua
