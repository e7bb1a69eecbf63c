#include "tests/Support/RealParakeet.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Recognition/AsrModelFiles.h"
#include "tests/Support/HubReachability.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace {

namespace fs = std::filesystem;
using sonqua::FileDownloader;
using sonqua::ParakeetTdtExport;

// The network's published weights, in the Transformers layout the converter reads.
constexpr std::string_view weightsRepository = "nvidia/parakeet-tdt-0.6b-v3";
constexpr std::string_view weightsRevision = "541d1f99c6b0c3cd0b11a95167540bb8edefd82b";
const std::vector<sonqua::RemoteFile>& weightsFiles() {
    static const std::vector<sonqua::RemoteFile> files{{"model.safetensors", 2508311120},
                                                       {"tokenizer.json", 1159960}};
    return files;
}

fs::path testModels() {
    const auto folder = platform::Environment::get(testModelCacheVariable);
    if (!folder || folder->empty()) {
        throw std::runtime_error(std::string(testModelCacheVariable) + " is not set");
    }
    return *folder;
}

// Held while fetching and converting, so that tests run at once share the work.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        fs::create_directories(folder);
        descriptor_ = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX) != 0) {
            throw std::runtime_error("cannot lock " + folder.string());
        }
    }
    ~FolderLock() { ::close(descriptor_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int descriptor_ = -1;
};

void fetch(const sonqua::RemoteFile& file, std::string_view repository, std::string_view revision,
           const fs::path& destination) {
    FileDownloader::ensure(file, repository, destination,
                           sonqua::ModelRegistry::mapRevision(repository, revision), std::nullopt,
                           sonqua::DownloadConfig::defaultConfig(), std::nullopt, {});
}

fs::path modelFolder(const char* kind) {
    return testModels() / kind / sonqua::AsrModelFiles::repo(sonqua::AsrModelVersion::v3).folderName();
}

// The bundles and the vocabulary file our code makes of the export's files in `folder`, as the Linux model
// set makes them.
void describeBundles(const fs::path& folder) {
    const ParakeetTdtExport::Export& entry = ParakeetTdtExport::v3();
    for (const auto& bundle : entry.bundles) {
        const fs::path path = folder / bundle.name;
        const std::uint64_t bytes = bundle.graphFile.empty() ? 0 : fs::file_size(path / bundle.graphFile);
        bundle.describe(bytes).writeBundle(path);
    }
}

void makeVocabulary(const fs::path& folder) {
    const ParakeetTdtExport::Export& entry = ParakeetTdtExport::v3();
    sonqua::ParakeetVocabularyText::convert(folder / ParakeetTdtExport::vocabularyText, entry.tokenCount,
                                            folder / entry.vocabularyFile);
}

// The export itself, as a user's program fetches it into a model folder.
fs::path fetchExport() {
    const ParakeetTdtExport::Export& entry = ParakeetTdtExport::v3();
    const fs::path folder = modelFolder("models");
    for (const auto& file : entry.files) {
        fetch({std::string(file.remotePath), file.bytes}, entry.repository, entry.revision,
              folder / file.localPath);
    }
    describeBundles(folder);
    makeVocabulary(folder);
    return folder;
}

// The converter's graphs, made once per version of the converter: its text is kept beside them.
fs::path convertedExport(const fs::path& weights) {
    const fs::path script = onnxFixtureScript("convert_parakeet_tdt.py");
    const std::string converter = readFile(script);
    const fs::path folder = testModels() / "parakeet-tdt-0.6b-v3-converted";
    if (fs::exists(folder / "converter.py") && readFile(folder / "converter.py") == converter) {
        return folder;
    }
    const fs::path staging = testModels() / "parakeet-tdt-0.6b-v3-converting";
    fs::remove_all(staging);
    fs::create_directories(staging);
    if (!runToSuccess({"/usr/bin/python3", script.string(), (weights / "model.safetensors").string(),
                       (weights / "tokenizer.json").string(), staging.string(), "int8"})) {
        fs::remove_all(staging);
        throw std::runtime_error("convert_parakeet_tdt.py failed on " + weights.string());
    }
    writeFile(staging / "converter.py", converter);
    fs::remove_all(modelFolder("converted-models"));
    fs::remove_all(folder);
    fs::rename(staging, folder);
    return folder;
}

// The converted graphs laid out as the export's default (int8) files land in a model folder, with the
// bundles and the vocabulary file our code makes of them.
fs::path layOut(const fs::path& converted) {
    const ParakeetTdtExport::Export& entry = ParakeetTdtExport::v3();
    const fs::path folder = modelFolder("converted-models");
    const fs::path complete = folder / ".complete";
    if (!fs::exists(complete)) {
        fs::remove_all(folder);
        for (const auto& file : entry.files) {
            const fs::path destination = folder / file.localPath;
            fs::create_directories(destination.parent_path());
            std::error_code linked;
            fs::create_hard_link(converted / file.remotePath, destination, linked);
            if (linked) {
                fs::copy_file(converted / file.remotePath, destination);
            }
        }
        makeVocabulary(folder);
        writeFile(complete, "");
    }
    // The descriptions are ours: written on every use, a change to how the bundles run reaches a folder
    // laid out before it.
    describeBundles(folder);
    return folder;
}

} // namespace

std::optional<fs::path> realParakeetV3() {
    // The skip or the note is the caller's one line of output, not the download stack's log.
    const bool mirrors = sonqua::AppLogger::mirrorsToConsole();
    sonqua::AppLogger::setMirrorsToConsole(false);
    const std::shared_ptr<void> restoreMirrors(
        nullptr, [mirrors](void*) { sonqua::AppLogger::setMirrorsToConsole(mirrors); });
    FolderLock lock(testModels());
    try {
        return fetchExport();
    } catch (...) {
        if (!hubUnreachable(std::current_exception())) {
            throw;
        }
    }
    const fs::path weights = testModels() / "nvidia--parakeet-tdt-0.6b-v3";
    try {
        for (const sonqua::RemoteFile& file : weightsFiles()) {
            fetch(file, weightsRepository, weightsRevision, weights / file.path);
        }
    } catch (...) {
        if (!hubUnreachable(std::current_exception())) {
            throw;
        }
        std::printf("skipped: %s is not reachable from this machine\n", realParakeetV3Repository);
        return std::nullopt;
    }
    std::printf("%s is not reachable from this machine: its graphs are made from %.*s\n",
                realParakeetV3Repository, static_cast<int>(weightsRepository.size()),
                weightsRepository.data());
    return layOut(convertedExport(weights));
}

} // namespace tamsel::testing
