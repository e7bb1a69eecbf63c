#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "Sonqua/ASR/Decoding/TdtDecodingSteps.h"

namespace sonqua {

// The steps over one graph that fuses the prediction network and the joint network, as the public ONNX
// exports of the TDT recognizers ship it. One run takes an encoder frame, the token last fed and the
// prediction network's states from before that token, and gives raw logits (the token logits, blank
// last, then the duration logits) and the states after the token. The decision is made here: the
// token is the argmax of the token logits, its probability their softmax there, the duration class the
// argmax of the duration logits. The states move on only when a token is fed, that is when the decoder
// emits one: a blank leaves the prediction network where it was.
//
// In the decoder state, hiddenState and cellState are the graph's first and second state, from before
// the last token, and the decoder side of a token is that token as an int32 [1, 1] array.
class TdtFusedDecodingSteps : public TdtDecodingSteps {
public:
    // The graph's ports.
    static constexpr std::string_view encoderInput = "encoder_outputs";
    static constexpr std::string_view targetInput = "targets";
    static constexpr std::string_view targetLengthInput = "target_length";
    static constexpr std::string_view firstStateInput = "input_states_1";
    static constexpr std::string_view secondStateInput = "input_states_2";
    static constexpr std::string_view logitsOutput = "outputs";
    static constexpr std::string_view firstStateOutput = "output_states_1";
    static constexpr std::string_view secondStateOutput = "output_states_2";

    // Whether `jointModel` is such a graph: it takes the encoder frame and gives the logits.
    static bool runs(const platform::Model& jointModel);

    // `tokenCount` token logits (the blank is the last) and `durationCount` duration logits per run.
    // Throws ASRError.processingFailed when the model declares logits of another size.
    TdtFusedDecodingSteps(const platform::Model& model, const EncoderFrameView& encoderFrames,
                          TdtDecoderState& state, std::size_t tokenCount, std::size_t durationCount);

    std::shared_ptr<platform::MultiArray> feed(int token) override;
    std::shared_ptr<platform::MultiArray> rebuild(int token) override;
    void prepare(const platform::MultiArray& decoderSide) override;
    TdtJointDecision decide(std::int64_t timeIndex, bool needsTopK) override;

private:
    class Inputs;

    void run();
    std::string modelName() const;

    const platform::Model& model_;
    const EncoderFrameView& encoderFrames_;
    TdtDecoderState& state_;
    std::size_t tokenCount_;
    std::size_t durationCount_;
    std::shared_ptr<platform::MultiArray> encoderStep_;
    std::shared_ptr<platform::MultiArray> targets_;
    std::shared_ptr<platform::MultiArray> targetLength_;
    // The token the decoder side stands for; none before the first one is fed or prepared.
    std::optional<int> target_;
    // The last run's outputs, valid while the target and the states are the ones it ran on.
    std::shared_ptr<platform::MultiArray> logits_;
    std::shared_ptr<platform::MultiArray> nextFirstState_;
    std::shared_ptr<platform::MultiArray> nextSecondState_;
};

} // namespace sonqua
