#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

// The joint network's inputs over two arrays that one decoding call refills before every run,
// so no run builds a new input table.
class ReusableJointInputProvider : public platform::FeatureProvider {
public:
    ReusableJointInputProvider(std::shared_ptr<platform::MultiArray> encoderStep,
                               std::shared_ptr<platform::MultiArray> decoderStep);

    const std::shared_ptr<platform::MultiArray>& encoderStep() const { return encoderStep_; }
    const std::shared_ptr<platform::MultiArray>& decoderStep() const { return decoderStep_; }

    // {"encoder_step", "decoder_step"}.
    std::set<std::string> featureNames() const override;
    // Nothing for any other name.
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override;

private:
    std::shared_ptr<platform::MultiArray> encoderStep_;
    std::shared_ptr<platform::MultiArray> decoderStep_;
};

} // namespace sonqua
