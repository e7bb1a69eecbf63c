#pragma once

#include "Sonqua/ASR/Decoding/TdtDecodingSteps.h"

namespace sonqua {

// The steps over a separate prediction network and joint network: feeding a token runs the prediction
// network, whose projection is the decoder side, normalized into the joint's decoder step.
class TdtSplitDecodingSteps : public TdtDecodingSteps {
public:
    TdtSplitDecodingSteps(const TdtModelInference& modelInference, const platform::Model& decoderModel,
                          const platform::Model& jointModel, const EncoderFrameView& encoderFrames,
                          TdtDecoderState& state, std::int64_t encoderHiddenSize);

    std::shared_ptr<platform::MultiArray> feed(int token) override;
    std::shared_ptr<platform::MultiArray> rebuild(int token) override;
    void prepare(const platform::MultiArray& decoderSide) override;
    TdtJointDecision decide(std::int64_t timeIndex, bool needsTopK) override;

private:
    const TdtModelInference& modelInference_;
    const platform::Model& decoderModel_;
    const platform::Model& jointModel_;
    const EncoderFrameView& encoderFrames_;
    TdtDecoderState& state_;
    TdtModelInference::Buffers buffers_;
};

} // namespace sonqua
