#include "tests/Support/RealParakeet.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetCtcExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "tests/Support/HubReachability.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace {

namespace fs = std::filesystem;
using sonqua::FileDownloader;
using sonqua::ParakeetCtcExport;
using sonqua::ParakeetTdtExport;

// The network's published weights, in the Transformers layout the converter reads.
constexpr std::string_view weightsRepository = "nvidia/parakeet-tdt-0.6b-v3";
constexpr std::string_view weightsRevision = "541d1f99c6b0c3cd0b11a95167540bb8edefd82b";
const std::vector<sonqua::RemoteFile>& weightsFiles() {
    static const std::vector<sonqua::RemoteFile> files{{"model.safetensors", 2508311120},
                                                       {"tokenizer.json", 1159960}};
    return files;
}

constexpr std::string_view ctcWeightsRepository = ParakeetCtcExport::tokenizerRepository;
constexpr std::string_view ctcWeightsRevision = ParakeetCtcExport::tokenizerRevision;
const std::vector<sonqua::RemoteFile>& ctcWeightsFiles() {
    static const std::vector<sonqua::RemoteFile> files{
        {"model.safetensors", 2435506188}, {"tokenizer.json", 412363}, {"config.json", 962}};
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

fs::path modelFolder(const std::string& kind) {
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
        fetch({std::string(file.remotePath), file.bytes, std::string(file.sha256)}, entry.repository,
              entry.revision, folder / file.localPath);
    }
    describeBundles(folder);
    makeVocabulary(folder);
    return folder;
}

// The text of the converter's scripts.
std::string converterText(const std::vector<std::string>& scripts) {
    std::string converter;
    for (const std::string& script : scripts) {
        converter += readFile(onnxFixtureScript(script));
    }
    return converter;
}

// A short name of the converter's text: each version of the converter keeps its graphs apart, so trees
// built from different versions share the cache without converting over each other's graphs.
std::string converterVersion(const std::string& converter) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : converter) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text, 8);
}

// A converter's int8 files from `inputs` in the folder `name`, made once per version of the converter
// (the text of its scripts is kept beside them); a new conversion clears `layout`, the model folder laid
// out from the old one.
fs::path convertedOnce(const std::vector<std::string>& scripts, const std::vector<fs::path>& inputs,
                       const std::string& name, const fs::path& layout) {
    const std::string converter = converterText(scripts);
    const fs::path folder = testModels() / name;
    if (fs::exists(folder / "converter.py") && readFile(folder / "converter.py") == converter) {
        return folder;
    }
    const fs::path staging = testModels() / (name + ".converting");
    fs::remove_all(staging);
    fs::create_directories(staging);
    std::vector<std::string> command{"/usr/bin/python3", onnxFixtureScript(scripts.front()).string()};
    for (const fs::path& input : inputs) {
        command.push_back(input.string());
    }
    command.push_back(staging.string());
    command.push_back("int8");
    if (!runToSuccess(command)) {
        fs::remove_all(staging);
        throw std::runtime_error(scripts.front() + " failed on " + inputs.front().string());
    }
    writeFile(staging / "converter.py", converter);
    fs::remove_all(layout);
    fs::remove_all(folder);
    fs::rename(staging, folder);
    return folder;
}

// `from` at `to`, as a hard link where the cache's file system allows one.
void linkOrCopy(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    std::error_code linked;
    fs::create_hard_link(from, to, linked);
    if (linked) {
        fs::copy_file(from, to);
    }
}

// The converted graphs laid out as the export's default (int8) files land in a model folder, with the
// bundles and the vocabulary file our code makes of them.
fs::path layOut(const fs::path& converted, const fs::path& folder) {
    const ParakeetTdtExport::Export& entry = ParakeetTdtExport::v3();
    const fs::path complete = folder / ".complete";
    if (!fs::exists(complete)) {
        fs::remove_all(folder);
        for (const auto& file : entry.files) {
            linkOrCopy(converted / file.remotePath, folder / file.localPath);
        }
        makeVocabulary(folder);
        writeFile(complete, "");
    }
    // What the export says of its graphs, for the benchmarks' peer, which reads the folder as it is.
    if (!fs::exists(folder / "config.json")) {
        linkOrCopy(converted / "config.json", folder / "config.json");
    }
    // The descriptions are ours: written on every use, a change to how the bundles run reaches a folder
    // laid out before it.
    describeBundles(folder);
    return folder;
}

fs::path ctcFolder(const char* kind) {
    return testModels() / kind / sonqua::Repo(sonqua::Repo::parakeetCtc06b).folderName();
}

// The bundle descriptions and the vocabulary file our code makes of the CTC export's files in `folder`, as
// the Linux model set makes them after a download.
void finishCtcFolder(const fs::path& folder) {
    const sonqua::LinuxModelEntry entry = ParakeetCtcExport::entry();
    for (const sonqua::LinuxModelBundle& bundle : entry.bundles) {
        const fs::path path = folder / bundle.name;
        bundle.describe(fs::file_size(path / bundle.graphFile)).writeBundle(path);
    }
    for (const sonqua::LinuxModelConversion& conversion : entry.conversions) {
        conversion.convert(folder / conversion.source, folder / conversion.product);
    }
}

fs::path fetchCtcExport() {
    const sonqua::LinuxModelEntry entry = ParakeetCtcExport::entry();
    const fs::path folder = ctcFolder("models");
    for (const sonqua::LinuxModelFile& file : entry.files) {
        const bool elsewhere = !file.repository.empty();
        fetch({std::string(file.remotePath), file.bytes}, elsewhere ? file.repository : entry.repository,
              elsewhere ? file.revision : entry.revision, folder / file.localPath);
    }
    finishCtcFolder(folder);
    return folder;
}

// The converted files laid out as the export's land in a model folder, the tokenizer the weights' own. The
// marker lists where the files went, so a change to the entry's layout lays the folder out again.
fs::path layOutCtc(const fs::path& converted, const fs::path& weights) {
    const fs::path folder = ctcFolder("converted-models");
    const fs::path complete = folder / ".complete";
    std::string layout;
    for (const sonqua::LinuxModelFile& file : ParakeetCtcExport::entry().files) {
        layout += std::string(file.localPath) + "\n";
    }
    if (!fs::exists(complete) || readFile(complete) != layout) {
        fs::remove_all(folder);
        for (const sonqua::LinuxModelFile& file : ParakeetCtcExport::entry().files) {
            const fs::path source = file.remotePath == ParakeetCtcExport::tokenizerFile
                                        ? weights / file.remotePath
                                        : converted / file.remotePath;
            linkOrCopy(source, folder / file.localPath);
        }
        writeFile(complete, layout);
    }
    finishCtcFolder(folder);
    return folder;
}

// The export by name, or where the hub refuses it the network's weights by name and `convert` of them;
// nothing, after the one line, when neither is served.
std::optional<fs::path> realModel(const std::function<fs::path()>& fetchExport, std::string_view repository,
                                  std::string_view weightsName, std::string_view weightsAt,
                                  const std::vector<sonqua::RemoteFile>& weightsFiles,
                                  const std::function<fs::path(const fs::path&)>& convert) {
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
    // "owner--name", as the hub's own caches name a repository's folder.
    std::string folderName(weightsName);
    folderName.replace(folderName.find('/'), 1, "--");
    const fs::path weights = testModels() / folderName;
    try {
        for (const sonqua::RemoteFile& file : weightsFiles) {
            fetch(file, weightsName, weightsAt, weights / file.path);
        }
    } catch (...) {
        if (!hubUnreachable(std::current_exception())) {
            throw;
        }
        std::printf("skipped: %.*s is not reachable from this machine\n", static_cast<int>(repository.size()),
                    repository.data());
        return std::nullopt;
    }
    std::printf("%.*s is not reachable from this machine: its graphs are made from %.*s\n",
                static_cast<int>(repository.size()), repository.data(),
                static_cast<int>(weightsName.size()), weightsName.data());
    return convert(weights);
}

} // namespace

std::optional<fs::path> realParakeetV3() {
    return realModel(
        fetchExport, realParakeetV3Repository, weightsRepository, weightsRevision, weightsFiles(),
        [](const fs::path& weights) {
            const std::string version = converterVersion(converterText({"convert_parakeet_tdt.py"}));
            const fs::path layout = modelFolder("converted-models-" + version);
            return layOut(convertedOnce({"convert_parakeet_tdt.py"},
                                        {weights / "model.safetensors", weights / "tokenizer.json"},
                                        "parakeet-tdt-0.6b-v3-converted-" + version, layout),
                          layout);
        });
}

std::optional<fs::path> realParakeetCtc() {
    return realModel(fetchCtcExport, realParakeetCtcRepository, ctcWeightsRepository, ctcWeightsRevision,
                     ctcWeightsFiles(), [](const fs::path& weights) {
                         const fs::path converted =
                             convertedOnce({"convert_parakeet_ctc.py", "convert_parakeet_tdt.py"},
                                           {weights / "model.safetensors", weights / "tokenizer.json",
                                            weights / "config.json"},
                                           "parakeet-ctc-0.6b-converted", ctcFolder("converted-models"));
                         return layOutCtc(converted, weights);
                     });
}

} // namespace tamsel::testing
