#pragma once

#include <memory>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Streaming/Multilingual/SharedNemotronMultilingualModels.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Support/ScriptedNemotronMultilingualModels.h"

namespace tamsel::testing {

// The scripted folder loaded as a shared model set, every stage it holds.
inline sonqua::SharedNemotronMultilingualModels
sharedModels(const ScriptedNemotronMultilingualModels& models) {
    using Stage = ScriptedNemotronMultilingualModels::Stage;
    sonqua::SharedNemotronMultilingualModels shared;
    auto load = [&](Stage stage) -> std::shared_ptr<platform::Model> {
        if (!models.options().stages.contains(stage)) {
            return nullptr;
        }
        return platform::Model::load(models.bundle(stage));
    };
    shared.encoder = load(Stage::encoder);
    shared.decoder = load(Stage::decoder);
    shared.joint = load(Stage::joint);
    shared.decoderJoint = load(Stage::decoderJoint);
    shared.decoderJointArgmax = load(Stage::decoderJointArgmax);
    shared.decoderJointNoEncProj = load(Stage::decoderJointNoEncProj);
    shared.jointNoEncProjBatched = load(Stage::jointNoEncProjBatched);
    shared.encoderIsStateful =
        shared.encoder && !shared.encoder->modelDescription().stateDescriptionsByName.empty();
    shared.config = sonqua::NemotronMultilingualStreamingConfig::load(models.folder() / "metadata.json");
    shared.tokenizer = sonqua::NemotronMultilingualTokenizer::load(models.folder() / "tokenizer.json",
                                                                   shared.config.langTagTokenIds);
    return shared;
}

// An encoder output [1, D, T] whose frame t holds frameValues[t] in every element.
inline std::shared_ptr<platform::MultiArray> encodedFrames(std::size_t dimension,
                                                           const std::vector<double>& frameValues) {
    auto encoded =
        platform::MultiArray::make({1, dimension, frameValues.size()}, platform::MultiArrayDataType::float32);
    for (std::size_t i = 0; i < dimension; ++i) {
        for (std::size_t t = 0; t < frameValues.size(); ++t) {
            encoded->setNumber(i * frameValues.size() + t, frameValues[t]);
        }
    }
    return encoded;
}

// A recognizer bound to the scripted set.
inline std::unique_ptr<sonqua::StreamingNemotronMultilingualAsrManager>
boundManager(const ScriptedNemotronMultilingualModels& models) {
    auto manager = std::make_unique<sonqua::StreamingNemotronMultilingualAsrManager>();
    manager->loadFromShared(sharedModels(models));
    return manager;
}

} // namespace tamsel::testing
