/*
 * Finds or downloads the speech assets and loads them into one bundle. load derives the repository
 * folder from the cache root, lets complete look for each required entry, and turns to the hub
 * only when one is missing. ensureSpeakerReferences then fills in speaker files that are still
 * absent. Files have to be in place before the models and the tokenizer are loaded, and these
 * tests look at existence alone, not at content.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsModels.h"

#include <string>
#include <system_error>
#include <vector>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/Net/URL.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsConstants.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

namespace Names = ModelNames::NeuTts;

const AppLogger& logger() {
    static const AppLogger instance("NeuTtsModels");
    return instance;
}

// The overload with an error code does not throw for a failed lookup; such a path counts as
// missing.
bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// A folder that already exists is not an error for create_directories, so this can be called
// repeatedly.
void makeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw platform::fileError("create", folder, error);
    }
}

std::string speakerFile(std::string_view speaker) {
    return "samples/" + std::string(speaker) + ".json";
}

// The three models, the tokenizer, then the speaker files, in the order they are checked.
std::vector<std::string> requiredEntries() {
    std::vector<std::string> entries;
    for (const std::string& model : Names::requiredModels()) {
        entries.push_back(model);
    }
    entries.emplace_back(Names::tokenizerFile);
    for (const std::string_view speaker : NeuTtsConstants::speakers) {
        entries.push_back(speakerFile(speaker));
    }
    return entries;
}

// One missing entry makes the whole set incomplete. A damaged file still counts as present and
// only shows when it is loaded.
bool complete(const fs::path& repoDir) {
    for (const std::string& entry : requiredEntries()) {
        if (!present(repoDir / entry)) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<platform::Model> loadModel(const fs::path& repoDir, std::string_view name,
                                           platform::ComputeUnits computeUnits) {
    platform::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    return platform::Model::load(repoDir / name, configuration);
}

} // namespace

fs::path NeuTtsModels::defaultCacheRoot() {
    const fs::path root = TtsCacheDirectory::ensure() / "Models";
    if (!present(root)) {
        makeFolder(root);
    }
    return root;
}

NeuTtsModels NeuTtsModels::load(const std::optional<fs::path>& directory,
                                const DownloadProgressHandler& progressHandler) {
    // A given directory is used as it stands; only the default root is created here.
    const fs::path root = directory ? *directory : defaultCacheRoot();
    const Repo repo(Repo::neuTts);
    const fs::path repoDir = root / repo.folderName();
    if (complete(repoDir)) {
        logger().info("NeuTTS-2E assets found in cache at " + repoDir.string());
    } else {
        logger().info("Downloading NeuTTS-2E CoreML assets from HuggingFace\u2026");
        // The download receives the root, not repoDir, while everything after it reads from
        // repoDir. The two have to agree on the repository's folder name.
        ModelHub::download(repo, root, std::nullopt, {}, DownloadConfig::defaultConfig(), progressHandler);
        ensureSpeakerReferences(repoDir);
    }
    NeuTtsModels models;
    // Each model gets its own compute units: all of them for prefill, CPU and GPU for decode, CPU
    // and Neural Engine for the codec. If a later step throws, the shared pointers release what
    // was already loaded.
    models.prefill = loadModel(repoDir, Names::prefillFile, platform::ComputeUnits::all);
    models.decode = loadModel(repoDir, Names::decodeFile, platform::ComputeUnits::cpuAndGPU);
    models.codec = loadModel(repoDir, Names::codecFile, platform::ComputeUnits::cpuAndNeuralEngine);
    models.tokenizer = std::make_shared<const NeuTtsBpeTokenizer>(repoDir / Names::tokenizerFile);
    models.repoDir = repoDir;
    return models;
}

void NeuTtsModels::ensureSpeakerReferences(const fs::path& repoDir) {
    // The folder comes first so that the files written below have a place to go.
    makeFolder(repoDir / "samples");
    const Repo repo(Repo::neuTts);
    for (const std::string_view speaker : NeuTtsConstants::speakers) {
        const std::string name = speakerFile(speaker);
        const fs::path destination = repoDir / name;
        // Files already there are kept, so a call after a failed one fetches only what is still
        // missing.
        if (present(destination)) {
            continue;
        }
        // The same relative name serves the remote and the local path: for the speaker emily it is
        // samples/emily.json under both.
        const std::string text = ModelRegistry::baseURL() + "/" +
                                 ModelRegistry::mapRepoPath(repo.remotePath()) + "/resolve/main/" + name;
        const std::optional<platform::URL> url = platform::URL::fromString(text);
        if (!url) {
            throw ModelRegistry::Error::invalidURL(text);
        }
        const std::string body =
            AssetDownloader::fetchData(*url, "neutts " + name, HFClient::session(), logger());
        // The atomic write matters because presence is the only test: a half-written file would be
        // taken for a finished one on the next run.
        platform::writeFileAtomically(destination, body);
    }
}

} // namespace sonqua
