/*
 * Serves the same two shared arrays by name on every request and keeps no other state.
 */
#include "Sonqua/ASR/Decoding/ReusableJointInputProvider.h"

namespace sonqua {

ReusableJointInputProvider::ReusableJointInputProvider(std::shared_ptr<platform::MultiArray> encoderStep,
                                                       std::shared_ptr<platform::MultiArray> decoderStep)
    : encoderStep_(std::move(encoderStep)), decoderStep_(std::move(decoderStep)) {}

std::set<std::string> ReusableJointInputProvider::featureNames() const {
    // Keep these names in step with the comparisons in featureValue: a name listed only here would
    // get nothing back.
    return {"encoder_step", "decoder_step"};
}

std::optional<platform::FeatureValue>
ReusableJointInputProvider::featureValue(const std::string& name) const {
    if (name == "encoder_step") {
        return platform::FeatureValue(encoderStep_);
    }
    if (name == "decoder_step") {
        return platform::FeatureValue(decoderStep_);
    }
    return std::nullopt;
}

} // namespace sonqua
