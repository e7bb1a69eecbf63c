/*
 * Gets the two keyword models and their token vocabulary from a folder into one value, either
 * through the model hub or straight from disk. Downloading goes through the same hub call as
 * loading but discards the models, so downloading and then loading opens them twice. Both loading
 * paths read the vocabulary last, after the models have succeeded, and build the same
 * configuration. Failures leave as exceptions, so a caller never receives a partly filled value.
 */
#include "Sonqua/Vocabulary/CtcModels.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

namespace sonqua {

namespace {

namespace fs = std::filesystem;
namespace CTC = ModelNames::CTC;

// A model of the folder itself; when it does not load as it is, it is compiled once and the
// compiled copy is loaded, whose failure ends the load.
std::shared_ptr<platform::Model> loadCtcModelDirectly(const fs::path& directory, std::string_view fileName,
                                                      std::string_view name,
                                                      const platform::ModelConfiguration& configuration) {
    const AppLogger& logger = CtcModels::logger();
    const fs::path url = directory / fileName;
    // Checked before the load so that a missing model is reported as such and does not end up in
    // the compile attempt.
    if (!HubFiles::exists(url)) {
        throw AsrModelsError::modelNotFound(std::string(name), url);
    }
    // Any standard exception from this first load leads to the compile step; its message is not
    // logged or passed on.
    try {
        auto model = platform::Model::load(url, configuration);
        logger.info(fmt::format("Loaded {} directly from: {}", name, url.string()));
        return model;
    } catch (const std::exception&) {
        logger.info("Direct load failed, attempting compilation...");
    }
    // Outside the try block, so an error from compiling or from the second load reaches the
    // caller.
    return platform::Model::load(platform::Model::compileModel(url), configuration);
}

} // namespace

const AppLogger& CtcModels::logger() {
    // Created on the first call and shared from then on; the language makes this initialization
    // thread-safe.
    static const AppLogger shared("CtcModels");
    return shared;
}

fs::path CtcModels::defaultCacheDirectory(CtcModelVariant variant) {
    return MLModelConfigurationUtils::defaultModelsDirectory(variant.repo());
}

bool CtcModels::modelsExist(const fs::path& directory) {
    // Stops at the first missing model. A folder with both models but no vocabulary also counts as
    // incomplete.
    for (const std::string& name : CTC::requiredModels()) {
        if (!HubFiles::exists(directory / name)) {
            return false;
        }
    }
    return HubFiles::exists(directory / CTC::vocabularyPath);
}

platform::ModelConfiguration CtcModels::defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::cpuAndNeuralEngine);
}

CtcModels CtcModels::load(const fs::path& directory, CtcModelVariant variant,
                          const DownloadContext& context) {
    const AppLogger& log = logger();
    log.info(fmt::format("Loading CTC models ({}) from: {}", variant.displayName(), directory.string()));
    const platform::ModelConfiguration configuration = defaultConfiguration();
    const std::string melFile(CTC::melSpectrogramPath);
    const std::string encoderFile(CTC::audioEncoderPath);
    // The hub receives the models root derived from `directory`, not `directory` itself, and both
    // file names in one call. The names are kept as strings because they are also the keys for
    // finding the models in the returned table.
    ModelHub::ModelTable models = ModelHub::loadModels(
        variant.repo(), {melFile, encoderFile}, AsrModelFiles::modelsRoot(directory),
        configuration.computeUnits, std::nullopt, DownloadConfig::defaultConfig(), {}, context);
    const auto mel = models.find(melFile);
    const auto encoder = models.find(encoderFile);
    // A model counts as missing when its key is absent or when its pointer is null, so the value
    // built below holds two usable pointers.
    if (mel == models.end() || !mel->second || encoder == models.end() || !encoder->second) {
        throw AsrModelsError::loadingFailed("Failed to load CTC MelSpectrogram or AudioEncoder models");
    }
    // Read from `directory` itself, so the hub must have filled that same folder for a fresh
    // download to be found here.
    std::map<int, std::string> vocabulary = loadVocabulary(directory);
    log.info(fmt::format("Successfully loaded CTC models ({}) and vocabulary", variant.displayName()));
    return CtcModels{.melSpectrogram = mel->second,
                     .encoder = encoder->second,
                     .configuration = configuration,
                     .vocabulary = std::move(vocabulary),
                     .variant = variant};
}

CtcModels CtcModels::loadDirect(const fs::path& directory, CtcModelVariant variant) {
    const AppLogger& log = logger();
    log.info("Loading CTC models directly from: " + directory.string());
    const platform::ModelConfiguration configuration = defaultConfiguration();
    // The models load one after the other, and a failure of the first means the second is not
    // tried. The shorter names are used in errors and log lines, the paths for finding the files.
    auto mel = loadCtcModelDirectly(directory, CTC::melSpectrogramPath, CTC::melSpectrogram, configuration);
    auto encoder = loadCtcModelDirectly(directory, CTC::audioEncoderPath, CTC::audioEncoder, configuration);
    log.info(fmt::format("CTC models loaded with computeUnits: {}", configuration.computeUnits.name()));
    std::map<int, std::string> vocabulary = loadVocabulary(directory);
    log.info(fmt::format("Successfully loaded CTC models directly ({} vocab tokens)", vocabulary.size()));
    return CtcModels{.melSpectrogram = std::move(mel),
                     .encoder = std::move(encoder),
                     .configuration = configuration,
                     .vocabulary = std::move(vocabulary),
                     .variant = variant};
}

std::map<int, std::string> CtcModels::loadVocabulary(const fs::path& directory) {
    const fs::path file = directory / CTC::vocabularyPath;
    if (!HubFiles::exists(file)) {
        throw AsrModelsError::modelNotFound(std::string(CTC::vocabularyPath), file);
    }
    // The file comes from the network: its size is bounded before it is read.
    const nlohmann::json document = nlohmann::json::parse(VocabularyFile::read(file));
    std::map<int, std::string> vocabulary;
    // One value that is not a string rejects the whole document: {"0": "a", "1": 5} gives an empty
    // map, not one entry. An empty object passes and gives an empty map as well.
    const bool allStrings = document.is_object() && std::ranges::all_of(document, [](const auto& value) {
                                return value.is_string();
                            });
    if (allStrings) {
        for (const auto& [key, text] : document.items()) {
            // A key that is no decimal id drops only its own entry: {"0": "a", "x": "b"} keeps id
            // 0. The range check comes before the cast, which would otherwise turn a large id into
            // a different, wrong one.
            const auto id = VocabularyFile::decimalId(key);
            // Ids beyond the range of int could never index a frame.
            if (id && *id >= INT_MIN && *id <= INT_MAX) {
                vocabulary[static_cast<int>(*id)] = text.template get<std::string>();
            }
        }
    }
    logger().info(
        fmt::format("Loaded CTC vocabulary with {} tokens from {}", vocabulary.size(), file.string()));
    return vocabulary;
}

fs::path CtcModels::download(std::optional<fs::path> to, CtcModelVariant variant, bool force,
                             const DownloadContext& context) {
    const AppLogger& log = logger();
    // The default folder depends on the variant, so two variants downloaded without a target do
    // not share one.
    const fs::path directory = to.value_or(defaultCacheDirectory(variant));
    log.info(fmt::format("Preparing CTC models ({}) at: {}", variant.displayName(), directory.string()));
    const fs::path root = AsrModelFiles::modelsRoot(directory);
    // Forcing skips the presence check altogether. Without force, a folder that lacks even one
    // file falls through to the fetch below.
    if (force) {
        // Only the folder the hub fills goes, never another folder of the caller's; removal does not
        // descend through links, so a link there is removed itself.
        const fs::path workFolder = root / variant.repo().folderName();
        if (HubFiles::exists(workFolder)) {
            HubFiles::removeAll(workFolder);
        }
    } else if (modelsExist(directory)) {
        log.info("CTC models already present at: " + directory.string());
        return directory;
    }
    // Each fetch also proves that its model loads; the loaded model is dropped.
    for (const std::string_view name :
         {ModelNames::CTC::melSpectrogramPath, ModelNames::CTC::audioEncoderPath}) {
        // Each call names a single model, so a failure on the encoder comes after the mel model
        // has already been fetched. The compute units are the ones the default configuration uses,
        // so the trial load resembles the later real one.
        ModelHub::loadModels(variant.repo(), {std::string(name)}, root,
                             platform::ComputeUnits::cpuAndNeuralEngine, std::nullopt,
                             DownloadConfig::defaultConfig(), {}, context);
    }
    log.info(fmt::format("Successfully downloaded CTC models ({})", variant.displayName()));
    return directory;
}

CtcModels CtcModels::downloadAndLoad(std::optional<fs::path> to, CtcModelVariant variant,
                                     const DownloadContext& context) {
    // The folder returned here is the one to load from, since `to` may be empty and has been moved
    // from.
    const fs::path directory = download(std::move(to), variant, false, context);
    return load(directory, variant, context);
}

} // namespace sonqua
