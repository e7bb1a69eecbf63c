#pragma once

#include <memory>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

// The inputs of the three Parakeet Unified models under the feature names their bundles declare.
class UnifiedFeatureProviders {
public:
    UnifiedFeatureProviders() = delete;

    // "mel", "mel_length".
    static platform::DictionaryFeatureProvider encoder(std::shared_ptr<platform::MultiArray> mel,
                                                       std::shared_ptr<platform::MultiArray> melLength);
    // "targets", "target_length", "h_in", "c_in".
    static platform::DictionaryFeatureProvider decoder(std::shared_ptr<platform::MultiArray> targets,
                                                       std::shared_ptr<platform::MultiArray> targetLength,
                                                       std::shared_ptr<platform::MultiArray> hIn,
                                                       std::shared_ptr<platform::MultiArray> cIn);
    // "encoder_step", "decoder_step".
    static platform::DictionaryFeatureProvider
    jointDecision(std::shared_ptr<platform::MultiArray> encoderStep,
                  std::shared_ptr<platform::MultiArray> decoderStep);
};

} // namespace sonqua
