#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A pins file named by TAMSEL_MODEL_PINS while it lives, for tests whose hub serves other bytes at a
// pinned file's name than the public export has (stand-ins, a conversion of its own).
//
//   ModelPinsFile pins;
//   pins.pin("istupakov/parakeet-tdt-0.6b-v3-onnx", "vocab.txt", vocabularyText);
class ModelPinsFile {
public:
    ModelPinsFile();

    // Pins `file` of `repository` to the size and SHA-256 of `content`.
    void pin(std::string_view repository, std::string_view file, std::string_view content);
    // Pins it to the size and digest of the file at `path`.
    void pinFile(std::string_view repository, std::string_view file, const std::filesystem::path& path);
    void pin(std::string_view repository, std::string_view file, std::int64_t bytes,
             const std::string& sha256);

    const std::filesystem::path& path() const { return path_; }

private:
    TemporaryDirectory directory_;
    std::filesystem::path path_;
    nlohmann::json pins_ = nlohmann::json::array();
    ScopedEnvironment environment_;
};

} // namespace tamsel::testing
