#pragma once

#include <memory>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// A complete, loaded Parakeet TDT model set. Copies share the loaded models.
struct AsrModels {
    // Null for the fused version, whose preprocessor computes the encoder output.
    std::shared_ptr<platform::Model> encoder;
    // The mel front end, or the fused front end and encoder.
    std::shared_ptr<platform::Model> preprocessor;
    // The prediction network.
    std::shared_ptr<platform::Model> decoder;
    // The joint network.
    std::shared_ptr<platform::Model> joint;
    // An optional auxiliary CTC head.
    std::shared_ptr<platform::Model> ctcHead;
    platform::ModelConfiguration configuration;
    Vocabulary vocabulary;
    AsrModelVersion version = AsrModelVersion::v3;

    bool usesSplitFrontend() const { return !version.hasFusedEncoder(); }
};

} // namespace sonqua
