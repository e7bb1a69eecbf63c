/*
 * Assembles a complete model set from disk or through the hub. load() fetches and loads the front
 * end, decoder and joint one by one, adds the optional CTC head for fused versions, and reads the
 * vocabulary last; loadFromCache() and loadWithAutoRecovery() only choose its arguments.
 * loadLocal() takes the other path and reads every file straight from the given folder, without
 * the hub. Downloading is passed on to AsrModelsDownloader, and downloadAndLoad() must finish it
 * before load() starts. A required model that is missing ends the load with an exception, so
 * callers never get a partial set.
 */
#include "Sonqua/ASR/Models/AsrModelsLoader.h"

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Models/AsrModelsDownloader.h"
#include "Sonqua/ASR/Models/AsrModelsLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

namespace {

namespace fs = std::filesystem;
using platform::ComputeUnits;

// A front-end model and the units it runs on. load() lists one or two of these, so that the
// preprocessor and encoder can differ in units yet share one loading loop.
struct ModelSpec {
    std::string fileName;
    ComputeUnits computeUnits;
};

// One model through the hub, which fetches whatever of the repository is missing and repairs a cache
// whose model fails to load; null when the hub's table lacks it.
std::shared_ptr<platform::Model> loadThroughHub(Repo repo, const std::string& file, const fs::path& root,
                                                ComputeUnits units, std::optional<std::string_view> variant,
                                                const DownloadProgressHandler& progressHandler,
                                                const DownloadContext& context,
                                                std::optional<int> threadCount) {
    // The hub is asked for a single file and answers with a table keyed by file name. The table
    // goes away on return, but the shared pointer keeps the model alive.
    ModelHub::ModelTable table =
        ModelHub::loadModels(repo, {file}, root, units, variant, DownloadConfig::defaultConfig(),
                             progressHandler, context, threadCount);
    const auto found = table.find(file);
    // Null rather than an exception leaves the decision to the caller: load() rejects a missing
    // required model, while loadCtcHead() passes the null on.
    return found == table.end() ? nullptr : found->second;
}

// The optional CTC head of the fused model: a local copy first, then the CTC repository. Its absence
// never fails the load.
std::shared_ptr<platform::Model> loadCtcHead(const fs::path& root,
                                             const platform::ModelConfiguration& configuration,
                                             const DownloadProgressHandler& progressHandler,
                                             const DownloadContext& context) {
    const AppLogger& logger = asrModelsLogger();
    const std::string file(AsrModelFiles::ctcHeadFile);
    // The local copy is looked for in a different repository's folder than the one the hub is
    // asked for further down, so both names matter when either is changed.
    const fs::path local = root / Repo(Repo::parakeetTdtCtc110m).folderName() / file;
    if (HubFiles::exists(local)) {
        try {
            // Only the compute units and thread count are carried over; the low-precision setting
            // keeps its default here, unlike in loadLocalFile().
            platform::ModelConfiguration fresh;
            fresh.computeUnits = configuration.computeUnits;
            fresh.threadCount = configuration.threadCount;
            auto model = platform::Model::load(local, fresh);
            logger.info("[Beta] Loaded CTC head model from local directory");
            return model;
        } catch (const std::exception&) {
            logger.warning("CTC head model found but failed to load: " + local.string());
        }
    }
    try {
        auto model = loadThroughHub(Repo::parakeetCtc110m, file, root, configuration.computeUnits,
                                    std::nullopt, progressHandler, context, configuration.threadCount);
        // A null model means the hub's table lacked the file. It is returned as it is, without a
        // log line.
        if (model) {
            logger.info("[Beta] Loaded CTC head model from HF repo");
        }
        return model;
    } catch (...) {
        logger.warning("CTC head model not available: " + localizedDescription(std::current_exception()));
        return nullptr;
    }
}

// Loads one file for loadLocal(). The check before loading makes a missing file a modelNotFound
// error that carries its name and path. The configuration is rebuilt rather than passed through so
// that each model can have its own units while the low-precision setting and the thread count stay
// shared.
std::shared_ptr<platform::Model> loadLocalFile(const fs::path& folder, const std::string& name,
                                               ComputeUnits units,
                                               const platform::ModelConfiguration& configuration) {
    const fs::path path = folder / name;
    if (!HubFiles::exists(path)) {
        throw AsrModelsError::modelNotFound(name, path);
    }
    platform::ModelConfiguration fresh;
    fresh.computeUnits = units;
    fresh.allowLowPrecisionAccumulationOnGPU = configuration.allowLowPrecisionAccumulationOnGPU;
    fresh.threadCount = configuration.threadCount;
    return platform::Model::load(path, fresh);
}

} // namespace

platform::ModelConfiguration AsrModelsLoader::defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(ComputeUnits::cpuAndNeuralEngine);
}

platform::ModelConfiguration AsrModelsLoader::optimizedConfiguration(bool enableFP16) {
    platform::ModelConfiguration configuration;
    configuration.computeUnits =
        platform::Environment::get("CI") ? ComputeUnits::cpuOnly : ComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = enableFP16;
    return configuration;
}

platform::PredictionOptions AsrModelsLoader::optimizedPredictionOptions() {
    return platform::PredictionOptions{};
}

// Works from the front end to the vocabulary and throws at the first required part it cannot get.
// Models loaded up to then are released as the shared pointers go out of scope.
AsrModels AsrModelsLoader::load(const fs::path& directory,
                                std::optional<platform::ModelConfiguration> configuration,
                                AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                std::optional<ComputeUnits> encoderComputeUnits,
                                const DownloadProgressHandler& progressHandler,
                                const DownloadContext& context) {
    const AppLogger& logger = asrModelsLogger();
    logger.info("Loading ASR models from: " + directory.string());
    const platform::ModelConfiguration config = configuration.value_or(defaultConfiguration());
    // The hub gets the models root, not the directory, and works in the repository's folder below
    // it. The vocabulary is later found from the directory through repositoryFolder(), so both
    // must lead to the same place.
    const fs::path root = AsrModelFiles::modelsRoot(directory);
    const Repo repo = AsrModelFiles::repo(version);
    const auto variant = AsrModelFiles::hubVariant(version, encoderPrecision);
    const AsrModelFiles::FileNames names = AsrModelFiles::getModelFileNames(version, encoderPrecision);
    const bool fused = version.hasFusedEncoder();
    const std::string preprocessorFile(AsrModelFiles::preprocessorFile);

    std::vector<ModelSpec> frontEnd;
    // The encoder's own units apply only to a split version. With a configuration of CPU and
    // Neural Engine and encoder units of cpuOnly, a split version runs preprocessor and encoder on
    // the CPU and the decoder on both units; a fused version ignores the override and uses the
    // configuration's units throughout.
    if (fused) {
        frontEnd.push_back({preprocessorFile, config.computeUnits});
    } else {
        frontEnd.push_back({preprocessorFile, ComputeUnits::cpuOnly});
        frontEnd.push_back({names.encoder, encoderComputeUnits.value_or(config.computeUnits)});
    }
    std::shared_ptr<platform::Model> preprocessor;
    std::shared_ptr<platform::Model> encoder;
    for (const ModelSpec& spec : frontEnd) {
        auto model = loadThroughHub(repo, spec.fileName, root, spec.computeUnits, variant, progressHandler,
                                    context, config.threadCount);
        // A missing model is skipped here and reported after the loop, where the message can say
        // which of the two is lacking.
        if (!model) {
            continue;
        }
        (spec.fileName == preprocessorFile ? preprocessor : encoder) = model;
        logger.info("Loaded " + spec.fileName +
                    " with compute units: " + std::string(spec.computeUnits.name()));
    }
    if (!preprocessor) {
        throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    }
    // For a fused version a null encoder is the expected result, so only a split version is
    // rejected.
    if (!fused && !encoder) {
        throw AsrModelsError::loadingFailed("Failed to load encoder model (required for split frontend)");
    }

    auto decoder = loadThroughHub(repo, names.decoder, root, config.computeUnits, variant, progressHandler,
                                  context, config.threadCount);
    if (!decoder) {
        throw AsrModelsError::loadingFailed("Failed to load decoder model");
    }
    auto joint = loadThroughHub(repo, names.joint, root, config.computeUnits, variant, progressHandler,
                                context, config.threadCount);
    if (!joint) {
        // The advice about deleting the models directory is added for the v3 family alone; for
        // other versions the message ends with the joint file's name.
        const std::string hint =
            version.isV3Family() ? " (required for v3; delete the models directory to force a fresh download)"
                                 : "";
        throw AsrModelsError::loadingFailed("Failed to load joint model " + names.joint + hint);
    }
    logger.info("Loaded " + names.joint);

    // A split version leaves this null without looking for a head. A fused version may also end
    // with null, so users of the result must test it.
    std::shared_ptr<platform::Model> ctcHead;
    if (fused) {
        ctcHead = loadCtcHead(root, config, progressHandler, context);
    }
    // The vocabulary comes last, so a missing one fails the load only after all models are in
    // memory. This method does not call ensureVocabularyDownloaded(); download() does so after
    // fetching models.
    Vocabulary vocabulary = loadVocabulary(directory, version);
    logger.info("Successfully loaded all ASR models with optimized compute units");
    return AsrModels{.encoder = fused ? nullptr : encoder,
                     .preprocessor = preprocessor,
                     .decoder = decoder,
                     .joint = joint,
                     .ctcHead = ctcHead,
                     .configuration = config,
                     .vocabulary = std::move(vocabulary),
                     .version = version};
}

// File names are resolved directly under the folder, with no repository folder in between. The
// vocabulary is read and checked first, so an unusable one is rejected before the costlier model
// loads begin.
AsrModels AsrModelsLoader::loadLocal(const fs::path& folder, AsrModelVersion version,
                                     std::optional<platform::ModelConfiguration> configuration,
                                     ParakeetEncoderPrecision encoderPrecision,
                                     std::optional<ComputeUnits> encoderComputeUnits) {
    const platform::ModelConfiguration config = configuration.value_or(defaultConfiguration());
    const AsrModelFiles::FileNames names = AsrModelFiles::getModelFileNames(version, encoderPrecision);
    Vocabulary vocabulary = parseVocabulary(folder / names.vocabulary);
    // Every id the decoder can emit must have a piece.
    bool complete = !vocabulary.empty();
    // The blank ID itself needs no piece. With a blank ID of 4, the ids 0, 1, 2 and 3 must be
    // present, and the loop stops at the first gap. The separate test for an empty map still
    // rejects it if the blank ID were 0.
    for (int id = 0; complete && id < version.blankId(); ++id) {
        complete = vocabulary.contains(id);
    }
    if (!complete) {
        throw AsrModelsError::loadingFailed("Local vocabulary must contain every token before the blank ID");
    }

    const bool fused = version.hasFusedEncoder();
    std::shared_ptr<platform::Model> encoder;
    if (!fused) {
        encoder =
            loadLocalFile(folder, names.encoder, encoderComputeUnits.value_or(config.computeUnits), config);
    }
    std::shared_ptr<platform::Model> ctcHead;
    // The head is optional only in being absent, and it is accepted for split versions too. A file
    // that is present but fails to load makes the whole call throw, unlike in loadCtcHead().
    if (HubFiles::exists(folder / AsrModelFiles::ctcHeadFile)) {
        ctcHead = loadLocalFile(folder, std::string(AsrModelFiles::ctcHeadFile), config.computeUnits, config);
    }
    auto preprocessor = loadLocalFile(folder, std::string(AsrModelFiles::preprocessorFile),
                                      fused ? config.computeUnits : ComputeUnits::cpuOnly, config);
    auto decoder = loadLocalFile(folder, names.decoder, config.computeUnits, config);
    auto joint = loadLocalFile(folder, names.joint, config.computeUnits, config);
    return AsrModels{.encoder = encoder,
                     .preprocessor = preprocessor,
                     .decoder = decoder,
                     .joint = joint,
                     .ctcHead = ctcHead,
                     .configuration = config,
                     .vocabulary = std::move(vocabulary),
                     .version = version};
}

AsrModels AsrModelsLoader::loadFromCache(std::optional<platform::ModelConfiguration> configuration,
                                         AsrModelVersion version,
                                         std::optional<ComputeUnits> encoderComputeUnits,
                                         const DownloadProgressHandler& progressHandler,
                                         const DownloadContext& context) {
    // Going through load() means that the hub can still fetch missing files; this call is not
    // limited to what the cache holds.
    return load(AsrModelFiles::defaultCacheDirectory(version), std::move(configuration), version,
                ParakeetEncoderPrecision::int8, encoderComputeUnits, progressHandler, context);
}

AsrModels AsrModelsLoader::loadWithAutoRecovery(std::optional<fs::path> directory,
                                                std::optional<platform::ModelConfiguration> configuration,
                                                std::optional<ComputeUnits> encoderComputeUnits,
                                                const DownloadProgressHandler& progressHandler,
                                                const DownloadContext& context) {
    // There is no retry here: recovery is the cache repair that the hub does inside load(). The
    // version is fixed to v3, so a given directory must be the place of a v3 model.
    const fs::path folder =
        directory.value_or(MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetV3));
    return load(folder, std::move(configuration), AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                encoderComputeUnits, progressHandler, context);
}

fs::path AsrModelsLoader::download(std::optional<fs::path> to, bool force, AsrModelVersion version,
                                   ParakeetEncoderPrecision encoderPrecision,
                                   const DownloadProgressHandler& progressHandler,
                                   const DownloadContext& context) {
    return AsrModelsDownloader::download(std::move(to), force, version, encoderPrecision, progressHandler,
                                         context);
}

AsrModels AsrModelsLoader::downloadAndLoad(std::optional<fs::path> to,
                                           std::optional<platform::ModelConfiguration> configuration,
                                           AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                           std::optional<ComputeUnits> encoderComputeUnits,
                                           const DownloadProgressHandler& progressHandler,
                                           const DownloadContext& context) {
    // An unforced download returns at once for a complete folder. The folder it returns, not the
    // argument, goes to load(), because the argument may be empty and has been moved from.
    const fs::path folder =
        download(std::move(to), false, version, encoderPrecision, progressHandler, context);
    return load(folder, std::move(configuration), version, encoderPrecision, encoderComputeUnits,
                progressHandler, context);
}

bool AsrModelsLoader::isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    const AppLogger& logger = asrModelsLogger();
    try {
        const fs::path folder = AsrModelFiles::defaultCacheDirectory(version);
        if (!AsrModelFiles::modelsExist(folder, version, encoderPrecision)) {
            logger.info("Model validation failed: model files not found");
            return false;
        }
        platform::ModelConfiguration configuration;
        // The CPU alone is used, so a true answer says that the files load there, not that they
        // load on the Neural Engine.
        configuration.computeUnits = ComputeUnits::cpuOnly;
        const AsrModelFiles::FileNames names = AsrModelFiles::getModelFileNames(version, encoderPrecision);
        std::vector<std::pair<std::string, std::string>> models{
            {"Preprocessor", std::string(AsrModelFiles::preprocessorFile)}};
        // A fused version has no encoder file to test, so three models are loaded instead of four.
        if (!version.hasFusedEncoder()) {
            models.emplace_back("Encoder", names.encoder);
        }
        models.emplace_back("Decoder", names.decoder);
        models.emplace_back("Joint", names.joint);
        for (const auto& [label, file] : models) {
            // The inner handler exists to put the failing model's label in the log. The check
            // stops at that model, and later ones are not tried.
            try {
                platform::Model::load(folder / file, configuration);
            } catch (const std::exception& error) {
                logger.error("Model validation failed: " + label + " - " + error.what());
                return false;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

void AsrModelsLoader::ensureVocabularyDownloaded(AsrModelVersion version,
                                                 ParakeetEncoderPrecision encoderPrecision,
                                                 const fs::path& targetDir, const DownloadContext& context) {
    AsrModelsDownloader::ensureVocabularyDownloaded(version, encoderPrecision, targetDir, context);
}

Vocabulary AsrModelsLoader::parseVocabulary(const std::filesystem::path& file) {
    const AppLogger& logger = asrModelsLogger();
    if (!HubFiles::exists(file)) {
        logger.warning("Vocabulary file not found at " + file.string() +
                       ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(file.filename().string(), file);
    }
    std::optional<Vocabulary> vocabulary;
    // Read and parse errors become one loadingFailed error; the original text is kept only in the
    // log.
    try {
        vocabulary = VocabularyFile::parse(VocabularyFile::read(file));
    } catch (const std::exception& error) {
        logger.error("Failed to load or parse vocabulary file at " + file.string() + ": " + error.what());
        throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
    }
    if (!vocabulary) {
        throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
    }
    logger.info(fmt::format("Loaded vocabulary with {} tokens from {}", vocabulary->size(), file.string()));
    // Moving out of the optional avoids copying the whole token map; the local is not used
    // afterwards.
    return std::move(*vocabulary);
}

Vocabulary AsrModelsLoader::loadVocabulary(const std::filesystem::path& folder, AsrModelVersion version) {
    // The int8 entry is used whatever encoder precision load() was given, so the vocabulary's file
    // name must not differ between precisions.
    const std::string name =
        AsrModelFiles::getModelFileNames(version, ParakeetEncoderPrecision::int8).vocabulary;
    return parseVocabulary(AsrModelFiles::repositoryFolder(folder, version) / name);
}

} // namespace sonqua
