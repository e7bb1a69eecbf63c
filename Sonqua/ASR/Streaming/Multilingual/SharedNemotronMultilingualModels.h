#pragma once

#include <memory>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"

namespace sonqua {

// One loaded multilingual model set that several recognizers (one per stream) run on. Copies refer
// to the same models and tokenizer, which nothing writes after loading; every stream keeps its own
// state. A set always has an encoder and a decode path (a fused stage, or both decoder and joint).
struct SharedNemotronMultilingualModels {
    std::shared_ptr<platform::Model> encoder;
    std::shared_ptr<platform::Model> decoder;
    std::shared_ptr<platform::Model> joint;
    std::shared_ptr<platform::Model> decoderJoint;
    std::shared_ptr<platform::Model> decoderJointArgmax;
    std::shared_ptr<platform::Model> decoderJointNoEncProj;
    std::shared_ptr<platform::Model> jointNoEncProjBatched;
    // The encoder declares model state, so each stream needs a state of its own.
    bool encoderIsStateful = false;
    NemotronMultilingualStreamingConfig config;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    // The configuration of every stage but the batched joint.
    platform::ModelConfiguration mlConfiguration;
};

} // namespace sonqua
