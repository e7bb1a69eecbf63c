/*
 * Assembles the multilingual bundle by describing its files in a plan and handing the asset loader
 * two callbacks, one for the models and one for the auxiliary data. The loader decides when to
 * download, call and retry; the callbacks fill the bundle that is returned at the end.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxModels.h"

#include <string>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxAssetLoader.h"

namespace sonqua {

namespace {

namespace Names = ModelNames::Chatterbox;

const AppLogger& modelsLogger() {
    static const AppLogger instance("ChatterboxModels");
    return instance;
}

std::shared_ptr<platform::Model> loadModel(const std::filesystem::path& repoDir, std::string_view name) {
    platform::ModelConfiguration configuration;
    // Leaves the Neural Engine out of the units the model may run on.
    configuration.computeUnits = platform::ComputeUnits::cpuAndGPU;
    return platform::Model::load(repoDir / name, configuration);
}

} // namespace

ChatterboxModels ChatterboxModels::load(const std::optional<std::filesystem::path>& directory,
                                        const DownloadProgressHandler& progressHandler) {
    const ChatterboxAssetLoader::Plan plan{
        .repo = Repo(Repo::chatterbox),
        .variant = std::nullopt,
        .auxFiles = Names::auxFiles(),
        .requiredModels = Names::requiredModels(),
        .downloadingMessage = "Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026",
        .foundMessagePrefix = "Chatterbox assets found in cache at ",
        .fetchLabel = "chatterbox ",
    };
    ChatterboxModels models;
    // The callbacks capture the local bundle by reference, which holds because the loader calls
    // them before it returns. The folder path is stored only after both have succeeded.
    models.repoDir = ChatterboxAssetLoader::load(
        plan, directory, progressHandler, modelsLogger(),
        [&models](const std::filesystem::path& repoDir) {
            models.prefill = loadModel(repoDir, Names::prefillFile);
            models.decode = loadModel(repoDir, Names::decodeFile);
            models.flow = loadModel(repoDir, Names::flowFile);
            models.vocoder = loadModel(repoDir, Names::vocoderFile);
        },
        [&models](const std::filesystem::path& repoDir) {
            // This callback can run twice, the second time on freshly fetched files. It therefore
            // works on local objects and assigns them to the bundle only after each check has
            // passed, so a failed first run leaves nothing half replaced.
            auto tokenizer = std::make_shared<const ChatterboxTokenizer>(repoDir / Names::tokenizerFile);
            ChatterboxTables tables = ChatterboxTables::load(repoDir / Names::tablesFile);
            ChatterboxTables::Voice voice = ChatterboxTables::loadVoice(repoDir / Names::defaultVoiceFile);
            ChatterboxTables::validate(tables, voice);
            // The tokenizer is checked against the number of rows in the text embedding table, so
            // the tables must be loaded first.
            tokenizer->validate(tables.textEmb.rows);
            models.tokenizer = std::move(tokenizer);
            models.tables = std::move(tables);
            models.voice = std::move(voice);
        });
    return models;
}

} // namespace sonqua
