/*
 * Keeps the pins as a JSON array in memory and rewrites the whole file in a temporary directory
 * after every addition, while an environment variable names that file. Text and files are first
 * reduced to a size and a SHA-256, then go through the same writing step.
 */
#include "tests/Support/ModelPinsFile.h"

#include "Platform/Foundation/Sha256.h"
#include "Sonqua/Shared/Hub/ModelPins.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

ModelPinsFile::ModelPinsFile() : path_(directory_.path() / "pins.json") {
    writeFile(path_, pins_.dump());
    environment_.set(sonqua::ModelPins::variable, path_.string());
}

void ModelPinsFile::pin(std::string_view repository, std::string_view file, std::string_view content) {
    platform::Sha256 hash;
    hash.update(content);
    pin(repository, file, static_cast<std::int64_t>(content.size()), hash.finishHex());
}

void ModelPinsFile::pinFile(std::string_view repository, std::string_view file,
                            const std::filesystem::path& path) {
    pin(repository, file, static_cast<std::int64_t>(std::filesystem::file_size(path)),
        platform::Sha256::ofFile(path));
}

// Appends without looking for an earlier entry, so pinning the same file twice leaves two.
void ModelPinsFile::pin(std::string_view repository, std::string_view file, std::int64_t bytes,
                        const std::string& sha256) {
    pins_.push_back({{"repository", repository}, {"file", file}, {"bytes", bytes}, {"sha256", sha256}});
    writeFile(path_, pins_.dump(2));
}

} // namespace tamsel::testing
