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

// An encoder output [1, D, T] as the scripted encoder writes it for a stream: frame t names the
// frame frameValues[t] (element 0), is real (element 1) and belongs to the first fresh state.
inline std::shared_ptr<platform::MultiArray> encodedFrames(std::size_t dimension,
                                                           const std::vector<double>& frameValues) {
    auto encoded =
        platform::MultiArray::make({1, dimension, frameValues.size()}, platform::MultiArrayDataType::float32);
    for (std::size_t t = 0; t < frameValues.size(); ++t) {
        encoded->setNumber(t, frameValues[t]);
        encoded->setNumber(frameValues.size() + t, 1);
        encoded->setNumber(2 * frameValues.size() + t, 1);
    }
    return encoded;
}

// The matching "encoder_proj" [1, T, 640], of either float type.
inline std::shared_ptr<platform::MultiArray>
projectedFrames(const std::vector<double>& frameValues,
                platform::MultiArrayDataType type = platform::MultiArrayDataType::float32) {
    auto proj = platform::MultiArray::make({1, frameValues.size(), 640}, type);
    for (std::size_t t = 0; t < frameValues.size(); ++t) {
        proj->setNumber(t * 640, frameValues[t]);
        proj->setNumber(t * 640 + 1, 1);
        proj->setNumber(t * 640 + 2, 1);
    }
    return proj;
}

// A recognizer bound to the scripted set.
inline std::unique_ptr<sonqua::StreamingNemotronMultilingualAsrManager>
boundManager(const ScriptedNemotronMultilingualModels& models) {
    auto manager = std::make_unique<sonqua::StreamingNemotronMultilingualAsrManager>();
    manager->loadFromShared(sharedModels(models));
    return manager;
}

} // namespace tamsel::testing
