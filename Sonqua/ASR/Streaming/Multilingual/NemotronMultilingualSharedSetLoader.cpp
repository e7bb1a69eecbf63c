/*
 * Turns a model folder into one checked set of models, configuration and tokenizer. The metadata
 * is read first, because the tokenizer needs its language tag ids and an unusable configuration
 * should end the load before any model is opened. Stages are then loaded one after another, absent
 * ones staying null, and the combination is checked before the tokenizer is read. The download
 * variant only fetches the folder and passes it on to the same path.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSharedSetLoader.h"

#include <string>

#include <fmt/format.h>

#include "Platform/ML/ModelCompiler.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronComputeUnitOverride.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVariantDownload.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace fs = std::filesystem;
using platform::Model;
using platform::ModelConfiguration;

namespace {

// The compiled bundle, or the package compiled where the compiler puts it; none when neither is there.
std::shared_ptr<Model> loadStage(const fs::path& folder, const std::string& stem,
                                 const ModelConfiguration& configuration, const AppLogger* logger) {
    // The compiled bundle wins when both forms exist, which saves a compilation. A null result
    // means only that neither file is there; a file that fails to load or compile throws instead,
    // so a broken stage is not mistaken for an absent one.
    const std::string compiled = stem + ".mlmodelc";
    const std::string package = stem + ".mlpackage";
    if (fs::exists(folder / compiled)) {
        auto model = Model::load(folder / compiled, configuration);
        if (logger) {
            logger->info("Loaded shared " + compiled);
        }
        return model;
    }
    if (fs::exists(folder / package)) {
        auto model = Model::load(platform::ModelCompiler::compile(folder / package), configuration);
        if (logger) {
            logger->info("Compiled + loaded shared " + package);
        }
        return model;
    }
    return nullptr;
}

} // namespace

SharedNemotronMultilingualModels
NemotronMultilingualSharedSetLoader::preload(const fs::path& folder,
                                             std::optional<ModelConfiguration> configuration) {
    const AppLogger logger("NemotronMultilingualStreaming");
    const ModelConfiguration stage = configuration.value_or(
        MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::cpuAndNeuralEngine));
    logger.info("Preloading shared Nemotron multilingual models from " + folder.string() + "...");
    const fs::path metadata = folder / "metadata.json";
    if (!fs::exists(metadata)) {
        throw ASRError::processingFailed("metadata.json not found at " + metadata.string() + ".");
    }
    SharedNemotronMultilingualModels models;
    // Keeps the general stage configuration; the override applied to the batched joint further
    // down is not recorded here.
    models.mlConfiguration = stage;
    models.config = NemotronMultilingualStreamingConfig::load(metadata);
    models.config.requireUsable();
    logger.info(fmt::format("Loaded multilingual config: {}ms chunks, vocab={}, {} prompts",
                            models.config.chunkMs, models.config.vocabSize, models.config.numPrompts));
    // The encoder is the one stage required on its own, so its absence ends the load before the
    // others are tried. It passes no logger and therefore loads without a log line.
    models.encoder = loadStage(folder, "encoder", stage, nullptr);
    if (!models.encoder) {
        throw ASRError::processingFailed("Neither encoder.mlmodelc nor encoder.mlpackage found in " +
                                         folder.string());
    }
    // A model that declares any state needs a state object for its predictions. Only the fact is
    // stored, because the set is shared while the state belongs to one stream.
    models.encoderIsStateful = !models.encoder->modelDescription().stateDescriptionsByName.empty();
    if (models.encoderIsStateful) {
        logger.info("Encoder has MLState \u2014 per-stream state will be allocated on consumer init");
    }
    models.decoder = loadStage(folder, "decoder", stage, &logger);
    models.joint = loadStage(folder, "joint", stage, &logger);
    models.decoderJointArgmax = loadStage(folder, "decoder_joint_argmax", stage, &logger);
    // The fused stages are alternatives, tried in order of preference, and a less preferred one is
    // not loaded once a better one is found. A folder with both decoder_joint_argmax and
    // decoder_joint gets only the first, so decoderJoint stays null.
    if (!models.decoderJointArgmax) {
        models.decoderJointNoEncProj = loadStage(folder, "decoder_joint_noencproj", stage, &logger);
    }
    if (!models.decoderJointArgmax && !models.decoderJointNoEncProj) {
        models.decoderJoint = loadStage(folder, "decoder_joint", stage, &logger);
    }
    // Only the batched joint can be given other compute units through this variable; the other
    // stages keep the common configuration.
    const auto batched = NemotronComputeUnitOverride::apply("SONQUA_JOINT_BATCHED_CU", stage, logger);
    models.jointNoEncProjBatched = loadStage(folder, "joint_noencproj_batched", batched, &logger);

    // A fused stage does the work of decoder and joint in one model, so either route is enough. A
    // decoder without its joint counts as neither.
    const bool fused = models.decoderJoint || models.decoderJointNoEncProj || models.decoderJointArgmax;
    const bool bare = models.decoder && models.joint;
    if (!fused && !bare) {
        throw ASRError::processingFailed(
            "No decode path in " + folder.string() +
            ": provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + "
            "joint.mlmodelc.");
    }
    // The speculative loop calls the bare decoder once for each window, so a batched joint beside
    // fused stages alone could not run.
    if (models.jointNoEncProjBatched && !bare) {
        throw ASRError::processingFailed("Smart-spec asset joint_noencproj_batched present but bare "
                                         "decoder/joint missing \u2014 K=4 needs "
                                         "both. Either add them or remove the smart-spec asset.");
    }
    // Reaching this point without the bare pair implies that a fused stage exists, since the
    // decode path check has passed.
    if (!models.jointNoEncProjBatched && !models.decoder && !models.joint) {
        logger.info("Lean B1 ship: bare decoder/joint omitted; using fused decode path only.");
    }
    models.tokenizer =
        NemotronMultilingualTokenizer::load(folder / "tokenizer.json", models.config.langTagTokenIds);
    logger.info("Shared models preload complete \u2014 ready for N consumers");
    return models;
}

SharedNemotronMultilingualModels NemotronMultilingualSharedSetLoader::downloadAndPreload(
    std::string_view languageCode, std::int64_t chunkMs, const std::optional<fs::path>& to,
    std::optional<ModelConfiguration> configuration, const DownloadProgressHandler& progressHandler) {
    const fs::path folder =
        NemotronMultilingualVariantDownload::download(languageCode, chunkMs, to, progressHandler);
    // The configuration is a by-value parameter with no further use here, so it is moved on.
    return preload(folder, std::move(configuration));
}

} // namespace sonqua
