/*
 * Turns one folder into a filled model set, in an order where later steps depend on earlier ones.
 * The metadata is read and checked before any model is loaded, the encoder is then required, and
 * the decoder, joint, fused and batched stages are taken only when their files exist. An absent
 * optional stage stays a null pointer, which the decoding loops test to choose their path. The
 * tokenizer comes last and takes its language tag ids from the metadata. An error at any step
 * leaves by exception, so no partly filled set is returned.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualFolderLoader.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronComputeUnitOverride.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronModelBundleLocator.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace fs = std::filesystem;
using platform::Model;
using platform::ModelConfiguration;

namespace {

struct StageFiles {
    std::string compiled;
    std::string package;
};

// For example, "joint" gives "joint.mlmodelc" and "joint.mlpackage".
StageFiles filesOf(const std::string& stem) {
    return {stem + ".mlmodelc", stem + ".mlpackage"};
}

bool present(const fs::path& folder, const StageFiles& files) {
    return fs::exists(folder / files.compiled) || fs::exists(folder / files.package);
}

// An optional stage: none when neither of its files is there. The compute-unit variable is resolved
// (and logged) only for a stage that is present.
std::shared_ptr<Model> loadOptional(const fs::path& folder, const std::string& stem, const char* variable,
                                    const ModelConfiguration& base, const AppLogger& logger,
                                    const char* loadedLine = nullptr) {
    const auto files = filesOf(stem);
    if (!present(folder, files)) {
        return nullptr;
    }
    const auto bundle = NemotronModelBundleLocator::locate(folder, files.compiled, files.package, logger);
    // A null variable means the stage has no override of its own and runs on the base
    // configuration, as decoder_joint and decoder_joint_noencproj do.
    const auto configuration = variable ? NemotronComputeUnitOverride::apply(variable, base, logger) : base;
    auto model = Model::load(bundle, configuration);
    if (loadedLine) {
        logger.info(loadedLine);
    }
    return model;
}

} // namespace

// Reads the width from the model's description without running it: an "encoder_proj" shape of [1,
// 4, 640] gives 4. A missing input, an input that is not an array, fewer than two dimensions or a
// width below 1 gives no value, and the caller keeps its default.
std::optional<std::int64_t> NemotronMultilingualFolderLoader::batchWidth(const Model& batched) {
    const auto& inputs = batched.modelDescription().inputDescriptionsByName;
    const auto input = inputs.find("encoder_proj");
    if (input == inputs.end() || !input->second.multiArrayConstraint) {
        return std::nullopt;
    }
    const auto& shape = input->second.multiArrayConstraint->shape;
    if (shape.size() < 2 || shape[1] < 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(shape[1]);
}

namespace {

// Only logs; the loops test the switch and the stages again for themselves when a chunk is
// decoded.
void logSpeculativeStatus(const SharedNemotronMultilingualModels& models, std::int64_t k,
                          const AppLogger& logger) {
    const auto switchValue = platform::Environment::get("SONQUA_ENABLE_SMART_SPECULATIVE");
    if (!NemotronMultilingualSwitches::smartSpeculativeEnabled(switchValue)) {
        // Dereferencing the value relies on the switch counting as on when the variable is unset,
        // so that only a set variable can lead here.
        logger.info("Smart-spec: explicitly disabled via SONQUA_ENABLE_SMART_SPECULATIVE=" + *switchValue);
        return;
    }
    if (!models.jointNoEncProjBatched) {
        const std::string line = "Smart-spec: assets missing (joint_noencproj_batched.mlpackage); falling "
                                 "back to legacy inner loop";
        // Someone who set the variable asked for this path, so its absence is a warning; with the
        // variable unset it is plain information.
        if (switchValue) {
            logger.warning(line);
        } else {
            logger.info(line);
        }
        return;
    }
    logger.info(fmt::format("Smart-spec: enabled (default-on; assets present; K={})", k));
}

} // namespace

SharedNemotronMultilingualModels NemotronMultilingualFolderLoader::load(const fs::path& folder,
                                                                        const ModelConfiguration& base,
                                                                        const AppLogger& logger) {
    logger.info("Loading Nemotron multilingual CoreML models from " + folder.string() + "...");
    const fs::path metadata = folder / "metadata.json";
    if (!fs::exists(metadata)) {
        throw ASRError::processingFailed("metadata.json not found at " + metadata.string() +
                                         ". The multilingual variant requires it for prompt_dictionary and "
                                         "lang_tag_token_ids.");
    }
    SharedNemotronMultilingualModels models;
    models.mlConfiguration = base;
    models.config = NemotronMultilingualStreamingConfig::load(metadata);
    // Unusable metadata is rejected here, before time is spent loading models.
    models.config.requireUsable();
    const auto& config = models.config;
    logger.info(fmt::format("Loaded multilingual config: {}ms chunks, vocab={}, {} prompts, default={}",
                            config.chunkMs, config.vocabSize, config.numPrompts, config.defaultPromptId));

    // The encoder has no presence test, unlike the optional stages, so a folder without it fails
    // the whole load.
    const auto encoderFiles = filesOf("encoder");
    const auto encoderBundle =
        NemotronModelBundleLocator::locate(folder, encoderFiles.compiled, encoderFiles.package, logger);
    models.encoder =
        Model::load(encoderBundle, NemotronComputeUnitOverride::apply("SONQUA_ENCODER_CU", base, logger));
    // An encoder that declares any state keeps its cache in that state; one that declares none is
    // marked as not stateful.
    models.encoderIsStateful = !models.encoder->modelDescription().stateDescriptionsByName.empty();
    if (models.encoderIsStateful) {
        logger.info("Loaded stateful encoder (MLState cache) \u2014 using ANE-resident cache path");
    }

    models.decoder = loadOptional(folder, "decoder", "SONQUA_DECODER_CU", base, logger);
    models.joint = loadOptional(folder, "joint", "SONQUA_JOINT_CU", base, logger);
    models.decoderJointArgmax =
        loadOptional(folder, "decoder_joint_argmax", "SONQUA_DECODERJOINT_CU", base, logger,
                     "Loaded decoder_joint_argmax \u2014 using triple-fusion inner-loop path");
    // The fused stages exclude each other, so at most one is loaded. A folder holding both
    // decoder_joint_argmax and decoder_joint_noencproj gets only the first, and decoder_joint is
    // tried only when neither of the others was found.
    if (!models.decoderJointArgmax) {
        models.decoderJointNoEncProj =
            loadOptional(folder, "decoder_joint_noencproj", nullptr, base, logger,
                         "Loaded decoder_joint_noencproj \u2014 using B3+B1 inner-loop path");
    }
    if (!models.decoderJointArgmax && !models.decoderJointNoEncProj) {
        models.decoderJoint = loadOptional(folder, "decoder_joint", nullptr, base, logger,
                                           "Loaded decoder_joint \u2014 using merged inner-loop path");
    }
    models.jointNoEncProjBatched =
        loadOptional(folder, "joint_noencproj_batched", "SONQUA_JOINT_BATCHED_CU", base, logger,
                     "Loaded joint_noencproj_batched \u2014 smart speculative-blank path available");

    // The 8 stands when the batched joint is absent or its width cannot be read. The number is
    // used only in this function's log lines and is not stored in the set.
    std::int64_t k = 8;
    if (models.jointNoEncProjBatched) {
        if (const auto width = batchWidth(*models.jointNoEncProjBatched)) {
            k = *width;
            logger.info(
                fmt::format("Smart-spec K = {} (from joint_noencproj_batched encoder_proj input shape)", k));
        }
    }
    logSpeculativeStatus(models, k, logger);
    models.tokenizer = NemotronMultilingualTokenizer::load(folder / "tokenizer.json", config.langTagTokenIds);
    return models;
}

} // namespace sonqua
