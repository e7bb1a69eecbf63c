/*
 * Assembles the Nano bundle for one output capacity. The capacity is turned into a download
 * variant, a set of required models and a choice of flow and vocoder files, and the asset loader
 * then runs the two callbacks that load the models and the auxiliary data. The finished bundle
 * records its capacity and folder along with what was loaded.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoModels.h"

#include <string>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxAssetLoader.h"

namespace sonqua {

namespace {

namespace NanoNames = ModelNames::ChatterboxNano;

const AppLogger& nanoModelsLogger() {
    static const AppLogger instance("ChatterboxNanoModels");
    return instance;
}

std::shared_ptr<platform::Model> loadNanoModel(const std::filesystem::path& repoDir, std::string_view name) {
    platform::ModelConfiguration configuration;
    // Limits the model to CPU and GPU, without the Neural Engine.
    configuration.computeUnits = platform::ComputeUnits::cpuAndGPU;
    return platform::Model::load(repoDir / name, configuration);
}

} // namespace

ChatterboxNanoModels ChatterboxNanoModels::load(const std::optional<std::filesystem::path>& directory,
                                                ChatterboxNanoOutputCapacity capacity,
                                                const DownloadProgressHandler& progressHandler) {
    // This one flag drives both the plan and the file choice below. The two must agree, or the
    // loader would complete the folder for one capacity while the callback opens the files of the
    // other.
    const bool extended = capacity == ChatterboxNanoOutputCapacity::extended;
    const ChatterboxAssetLoader::Plan plan{
        .repo = Repo(Repo::chatterboxNano),
        .variant = extended ? std::optional<std::string>("extended") : std::nullopt,
        .auxFiles = NanoNames::auxFiles(),
        .requiredModels = NanoNames::requiredModels(capacity),
        .downloadingMessage = "Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026",
        .foundMessagePrefix = "Chatterbox Nano assets found in cache at ",
        .fetchLabel = "chatterbox-nano ",
    };
    ChatterboxNanoModels models;
    models.capacity = capacity;
    models.repoDir = ChatterboxAssetLoader::load(
        plan, directory, progressHandler, nanoModelsLogger(),
        [&models, extended](const std::filesystem::path& repoDir) {
            // Prefill and decode use the same files for both capacities; only flow and vocoder
            // have extended counterparts, and they are switched together.
            models.prefill = loadNanoModel(repoDir, NanoNames::prefillFile);
            models.decode = loadNanoModel(repoDir, NanoNames::decodeFile);
            models.flow =
                loadNanoModel(repoDir, extended ? NanoNames::flowFileExtended : NanoNames::flowFile);
            models.vocoder =
                loadNanoModel(repoDir, extended ? NanoNames::vocoderFileExtended : NanoNames::vocoderFile);
        },
        [&models](const std::filesystem::path& repoDir) {
            // The tokenizer is built from three files: vocabulary, merges and added tokens. If any
            // step here throws, the loader may fetch the auxiliary files again and repeat the
            // callback, so nothing is stored in the bundle until the end.
            auto tokenizer = std::make_shared<const ChatterboxNanoTokenizer>(
                repoDir / NanoNames::vocabFile, repoDir / NanoNames::mergesFile,
                repoDir / NanoNames::addedTokensFile);
            ChatterboxTables::Nano tables = ChatterboxTables::loadNano(repoDir / NanoNames::tablesFile);
            ChatterboxTables::Voice voice =
                ChatterboxTables::loadVoice(repoDir / NanoNames::defaultVoiceFile);
            ChatterboxTables::validateNano(tables, voice);
            // Needs the loaded tables, as the tokenizer is checked against the row count of their
            // text embedding.
            tokenizer->validate(tables.textEmb.rows);
            models.tokenizer = std::move(tokenizer);
            models.tables = std::move(tables);
            models.voice = std::move(voice);
        });
    return models;
}

} // namespace sonqua
