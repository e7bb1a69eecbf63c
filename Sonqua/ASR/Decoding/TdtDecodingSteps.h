#pragma once

#include <cstdint>
#include <memory>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Decoding/ASRConfig.h"
#include "Sonqua/ASR/Decoding/EncoderFrameView.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Decoding/TdtModelInference.h"

namespace sonqua {

// The model runs of one greedy decoding call, whatever networks carry them: a separate prediction
// network and joint network, or one graph that fuses the two. The greedy loop says what it needs (feed
// a token, make a cached decoder side current, decide at a frame); how the networks answer is the
// implementation's. Made once per call over the call's encoder frames and decoder state, which it
// updates; not shared between threads.
class TdtDecodingSteps {
public:
    virtual ~TdtDecodingSteps() = default;

    // The steps for these models: the fused graph's when the joint model has its interface (the decoder
    // model then goes unused), else the two networks' through `modelInference`. Throws the allocator's
    // error and ASRError.processingFailed for a fused graph whose logits do not fit `config`.
    static std::unique_ptr<TdtDecodingSteps> make(const TdtModelInference& modelInference,
                                                  const platform::Model& decoderModel,
                                                  const platform::Model& jointModel,
                                                  const EncoderFrameView& encoderFrames,
                                                  TdtDecoderState& state, const ASRConfig& config);

    // Feeds `token` to the prediction network: the state moves past the token the decoder side stood
    // for, and the result is the decoder side of `token`, which the caller may cache (the state's
    // predictorOutput) and make current again with prepare().
    virtual std::shared_ptr<platform::MultiArray> feed(int token) = 0;
    // The decoder side of the state's last token `token`, when no cached one was carried.
    virtual std::shared_ptr<platform::MultiArray> rebuild(int token) = 0;
    // Makes a decoder side that feed() or rebuild() returned the one the next decisions use.
    virtual void prepare(const platform::MultiArray& decoderSide) = 0;
    // The decision at encoder frame `timeIndex` with the current decoder side; the top-K outputs only
    // when `needsTopK` and the networks give them.
    virtual TdtJointDecision decide(std::int64_t timeIndex, bool needsTopK) = 0;
};

} // namespace sonqua
