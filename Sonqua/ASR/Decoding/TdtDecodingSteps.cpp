/*
 * Picks the implementation that serves one greedy decoding call, going by the ports the joint
 * model declares: the fused graph's steps or those of the two separate networks.
 */
#include "Sonqua/ASR/Decoding/TdtDecodingSteps.h"

#include "Sonqua/ASR/Decoding/TdtFusedDecodingSteps.h"
#include "Sonqua/ASR/Decoding/TdtSplitDecodingSteps.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

std::unique_ptr<TdtDecodingSteps> TdtDecodingSteps::make(const TdtModelInference& modelInference,
                                                         const platform::Model& decoderModel,
                                                         const platform::Model& jointModel,
                                                         const EncoderFrameView& encoderFrames,
                                                         TdtDecoderState& state, const ASRConfig& config) {
    if (TdtFusedDecodingSteps::runs(jointModel)) {
        const TdtConfig& tdt = config.tdtConfig;
        // Tested before the cast to an unsigned size: there a blank id of -1 plus 1 would wrap to
        // 0 token logits.
        if (tdt.blankId < 0) {
            throw ASRError::processingFailed("Decoder-joint model needs a blank id of at least 0");
        }
        // The blank is the last token logit, so a blank id of 1024 means 1025 token logits; each
        // duration bin adds one logit.
        return std::make_unique<TdtFusedDecodingSteps>(jointModel, encoderFrames, state,
                                                       static_cast<std::size_t>(tdt.blankId) + 1,
                                                       tdt.durationBins.size());
    }
    return std::make_unique<TdtSplitDecodingSteps>(modelInference, decoderModel, jointModel, encoderFrames,
                                                   state, config.encoderHiddenSize);
}

} // namespace sonqua
