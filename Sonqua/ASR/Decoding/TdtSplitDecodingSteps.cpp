/*
 * Carries out the decoding steps with two models by handing each one to a shared
 * TdtModelInference, with one set of buffers for the whole decoding. A token run gives a
 * projection, prepare copies it into the joint's decoder step, and decide runs the joint on
 * whatever that step holds, so prepare must come first and again after each new projection.
 */
#include "Sonqua/ASR/Decoding/TdtSplitDecodingSteps.h"

namespace sonqua {

// The arguments are kept as references and must outlive this object. The buffers come last because
// they are made through the reference stored first.
TdtSplitDecodingSteps::TdtSplitDecodingSteps(const TdtModelInference& modelInference,
                                             const platform::Model& decoderModel,
                                             const platform::Model& jointModel,
                                             const EncoderFrameView& encoderFrames, TdtDecoderState& state,
                                             std::int64_t encoderHiddenSize)
    : modelInference_(modelInference), decoderModel_(decoderModel), jointModel_(jointModel),
      encoderFrames_(encoderFrames), state_(state),
      buffers_(modelInference.makeBuffers(encoderHiddenSize, jointModel)) {}

// The state changes in place, so running the same token twice advances it twice.
std::shared_ptr<platform::MultiArray> TdtSplitDecodingSteps::feed(int token) {
    return modelInference_.runDecoder(token, state_, decoderModel_, buffers_);
}

std::shared_ptr<platform::MultiArray> TdtSplitDecodingSteps::rebuild(int token) {
    // The prediction network keeps no projection beside its state, so the token runs through it again.
    return modelInference_.runDecoder(token, state_, decoderModel_, buffers_);
}

void TdtSplitDecodingSteps::prepare(const platform::MultiArray& decoderSide) {
    TdtModelInference::normalizeDecoderProjection(decoderSide, buffers_.jointInputs->decoderStep());
}

TdtJointDecision TdtSplitDecodingSteps::decide(std::int64_t timeIndex, bool needsTopK) {
    return modelInference_.runJointPrepared(encoderFrames_, timeIndex, jointModel_, buffers_, needsTopK);
}

} // namespace sonqua
