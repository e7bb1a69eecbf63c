/*
 * Checks, fetches and loads a model set from its description, so that what differs between sets
 * arrives as data. `download` and `load` both pick the encoder through `chosenEncoder` and give
 * the hub the file names together with the models root, not the set's own folder. `download` keeps
 * none of the models it loads and returns a folder, which can then be passed to `load` as `from`.
 * `load` builds the set from the hub's table and reads the vocabulary last, straight from that
 * folder.
 */
#include "Sonqua/ASR/Models/ParakeetLanguageModelLoader.h"

#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Sonqua/Shared/AppLogger.h"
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
using platform::ComputeUnits;

// Made anew for each call because the category comes from the description, so one static logger
// could not serve different sets.
AppLogger loggerFor(const ParakeetLanguageModelDescription& description) {
    return AppLogger(description.loggerCategory);
}

// A file missing from the table gives null instead of an exception, which lets `load` report it in
// its own words.
std::shared_ptr<platform::Model> found(const ModelHub::ModelTable& table, const std::string& file) {
    const auto entry = table.find(file);
    return entry == table.end() ? nullptr : entry->second;
}

} // namespace

platform::ModelConfiguration ParakeetLanguageModelLoader::defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(ComputeUnits::cpuAndNeuralEngine);
}

fs::path
ParakeetLanguageModelLoader::defaultCacheDirectory(const ParakeetLanguageModelDescription& description) {
    return MLModelConfigurationUtils::defaultModelsDirectory(description.repo);
}

// Stops at the first missing file. It takes no precision argument, so a true result does not tell
// which of two encoders is there.
bool ParakeetLanguageModelLoader::modelsExist(const ParakeetLanguageModelDescription& description,
                                              const fs::path& folder) {
    const auto has = [&](const std::string& name) { return HubFiles::exists(folder / name); };
    if (!has(description.preprocessorFile) || !has(description.decoderFile)) {
        return false;
    }
    // Either file will do only if the set has int8 support and also names an fp32 file; with int8
    // support alone, `encoderFile` itself is required.
    if (description.supportsInt8Encoder && description.fp32EncoderFile) {
        if (!has(description.encoderFile) && !has(*description.fp32EncoderFile)) {
            return false;
        }
    } else if (!has(description.encoderFile)) {
        return false;
    }
    // A set without a joint model skips this test, so the absent name does not make the folder
    // incomplete.
    if (description.jointFile && !has(*description.jointFile)) {
        return false;
    }
    return has(description.vocabularyFile);
}

fs::path ParakeetLanguageModelLoader::download(const ParakeetLanguageModelDescription& description,
                                               std::optional<fs::path> to, bool useInt8Encoder,
                                               bool downloadBothEncoders, bool force,
                                               const DownloadProgressHandler& progressHandler,
                                               const DownloadContext& context) {
    const AppLogger logger = loggerFor(description);
    const fs::path folder = to.value_or(defaultCacheDirectory(description));
    logger.info("Preparing " + description.languageName + " models at: " + folder.string());
    // The hub is given this root and the repository, so the set's folder has to be worked out
    // again below before it can be removed.
    const fs::path root = AsrModelFiles::modelsRoot(folder);
    // Force skips the completeness check altogether, so even a complete folder is fetched again.
    if (force) {
        // The folder the hub works in, never another one the caller named; removal does not follow links.
        const fs::path workFolder = root / description.repo.folderName();
        if (HubFiles::exists(workFolder)) {
            HubFiles::removeAll(workFolder);
        }
    } else if (modelsExist(description, folder)) {
        // This path rests on file existence alone: nothing is test-loaded, and the progress
        // handler is not called from here.
        logger.info(description.languageName + " models already present at: " + folder.string());
        return folder;
    }

    const auto encoder = description.chosenEncoder(useInt8Encoder);
    std::vector<std::string> models{description.preprocessorFile, description.decoderFile, encoder.file};
    // Adds the encoder that was not chosen: with int8 chosen the fp32 file joins the list,
    // otherwise `encoderFile` does. Without a second file there is nothing to add, and the request
    // for both is ignored.
    if (downloadBothEncoders && description.supportsInt8Encoder && description.fp32EncoderFile) {
        models.push_back(useInt8Encoder ? *description.fp32EncoderFile : description.encoderFile);
    }
    if (description.jointFile) {
        models.push_back(*description.jointFile);
    }
    // Loading proves every model works; the loaded models are released at once.
    ModelHub::loadModels(description.repo, models, root, ComputeUnits::cpuAndNeuralEngine, std::nullopt,
                         DownloadConfig::defaultConfig(), progressHandler, context);
    logger.info("Successfully downloaded " + description.languageName + " models");
    return folder;
}

ParakeetLanguageModelSet ParakeetLanguageModelLoader::load(
    const ParakeetLanguageModelDescription& description, const fs::path& from, bool useInt8Encoder,
    std::optional<platform::ModelConfiguration> configuration, const DownloadProgressHandler& progressHandler,
    const DownloadContext& context) {
    const AppLogger logger = loggerFor(description);
    logger.info("Loading " + description.languageName + " models from: " + from.string());
    // The whole configuration is kept in the returned set, while the hub call below receives its
    // compute units.
    const platform::ModelConfiguration config = configuration.value_or(defaultConfiguration());
    // Has to be the same choice that names the file in the request and in the table lookup below,
    // or the encoder would not be found.
    const auto encoder = description.chosenEncoder(useInt8Encoder);
    std::vector<std::string> models{description.preprocessorFile, encoder.file, description.decoderFile};
    if (description.jointFile) {
        models.push_back(*description.jointFile);
    }
    const ModelHub::ModelTable table =
        ModelHub::loadModels(description.repo, models, AsrModelFiles::modelsRoot(from), config.computeUnits,
                             std::nullopt, DownloadConfig::defaultConfig(), progressHandler, context);

    auto preprocessor = found(table, description.preprocessorFile);
    auto encoderModel = found(table, encoder.file);
    auto decoder = found(table, description.decoderFile);
    // These three are required in every set, so one missing entry fails the load before the
    // vocabulary is read.
    if (!preprocessor || !encoderModel || !decoder) {
        throw AsrModelsError::loadingFailed("Failed to load " + description.languageName +
                                            " models (preprocessor, encoder, or decoder missing)");
    }
    std::shared_ptr<platform::Model> joint;
    // Null stays a valid value for a set that names no joint file; once a file is named, its
    // absence is an error, so a null joint in the result always means that the set has none.
    if (description.jointFile) {
        joint = found(table, *description.jointFile);
        if (!joint) {
            throw AsrModelsError::loadingFailed("Failed to load " + description.languageName +
                                                " joint model");
        }
    }
    logger.info("Loaded preprocessor, encoder (" + encoder.label + "), decoder" +
                (joint ? ", and joint" : ""));
    Vocabulary vocabulary = loadVocabulary(description, from);
    // The size is read here because the vocabulary is moved into the set just after.
    logger.info(fmt::format("Successfully loaded {} models with {} tokens", description.languageName,
                            vocabulary.size()));
    return ParakeetLanguageModelSet(preprocessor, encoderModel, decoder, joint, config, std::move(vocabulary),
                                    description.blankId);
}

// A missing file and an unusable one give different errors: `modelNotFound` with the path for the
// first, `loadingFailed` for the second.
Vocabulary ParakeetLanguageModelLoader::loadVocabulary(const ParakeetLanguageModelDescription& description,
                                                       const fs::path& folder) {
    const fs::path file = folder / description.vocabularyFile;
    if (!HubFiles::exists(file)) {
        throw AsrModelsError::modelNotFound(description.vocabularyFile, file);
    }
    const std::string text = VocabularyFile::read(file);
    // Stays empty both when the parser returns nothing and when it throws a JSON exception, so one
    // check below covers the two cases. Other exceptions pass through to the caller.
    std::optional<Vocabulary> vocabulary;
    try {
        vocabulary = VocabularyFile::parse(text);
    } catch (const nlohmann::json::exception&) {
        // Text that is not JSON is reported like any other wrong shape.
    }
    if (!vocabulary) {
        throw AsrModelsError::loadingFailed(
            "Failed to parse vocab.json - expected array or dictionary format");
    }
    loggerFor(description)
        .info(fmt::format("Loaded {} vocabulary with {} tokens from {}", description.languageName,
                          vocabulary->size(), file.string()));
    // The explicit move is needed: the value sits inside an optional, so a plain return would copy
    // the whole vocabulary.
    return std::move(*vocabulary);
}

} // namespace sonqua
