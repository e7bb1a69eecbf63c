#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Greedy RNN-transducer decoding of one streaming chunk's encoder frames through the prediction
// network and the joint network (or one fused stage doing both), stopping at the model's
// end-of-utterance token. The LSTM state and the last emitted token carry from chunk to chunk, so
// consecutive chunks continue one hypothesis. Not for concurrent use: it belongs to one recognizer.
class RnntDecoder {
public:
    static constexpr int blankId = 1026;
    // The end-of-utterance token; not the blank.
    static constexpr int eouId = 1024;
    static constexpr int maxSymbolsPerStep = 2;
    static constexpr std::size_t hiddenSize = 640;
    static constexpr std::size_t layers = 1;

    struct DecodeResult {
        // The tokens other than the blank and the end of utterance, in emission order.
        std::vector<int> tokenIds;
        // For each token, the encoder frame (of the output passed in) it was emitted on.
        std::vector<int> tokenFrames;
        // Decoding stopped at the end-of-utterance token.
        bool eouDetected = false;

        friend bool operator==(const DecodeResult&, const DecodeResult&) = default;
    };

    // Throws std::invalid_argument without a decoder or a joint stage. The fused stage, when given, is
    // used instead of the two.
    RnntDecoder(std::shared_ptr<platform::Model> decoderModel, std::shared_ptr<platform::Model> jointModel,
                std::shared_ptr<platform::Model> fusedModel = nullptr);

    // Zero LSTM state and the blank as last token.
    void resetState();

    // Decodes frames skipFrames up to min(T, validOutLen) (all T without validOutLen) of a float
    // [1, H, T] encoder output, at most two tokens a frame; `timeOffset` has no effect. The state
    // changes only when the whole call succeeds. Throws RnntDecoderError.missingOutput, the stages'
    // prediction errors, and ASRError.processingFailed for an encoder or prediction-network output of
    // rank below 3 or of another element type than float, or an empty or unusable "token_id".
    DecodeResult decodeWithEOU(const platform::MultiArray& encoderOutput, int timeOffset, int skipFrames,
                               std::optional<int> validOutLen);

    bool usesFusedStage() const { return fusedModel_ != nullptr; }
    int lastToken() const { return lastToken_; }
    const std::shared_ptr<platform::MultiArray>& hState() const { return hState_; }
    const std::shared_ptr<platform::MultiArray>& cState() const { return cState_; }

private:
    // The hypothesis a call works on, committed when it succeeds.
    struct Hypothesis {
        int lastToken = blankId;
        std::shared_ptr<platform::MultiArray> h;
        std::shared_ptr<platform::MultiArray> c;
    };
    struct StepResult {
        int token = 0;
        std::shared_ptr<platform::MultiArray> h;
        std::shared_ptr<platform::MultiArray> c;
    };
    class Steps;

    static std::shared_ptr<platform::MultiArray> makeZeroState();
    static std::shared_ptr<platform::MultiArray>
    sliceDecoderStep(std::shared_ptr<platform::MultiArray> decoder);
    StepResult runFusedStep(const Hypothesis& hypothesis,
                            const std::shared_ptr<platform::MultiArray>& encoderStep) const;
    StepResult runReferenceStep(const Hypothesis& hypothesis,
                                const std::shared_ptr<platform::MultiArray>& encoderStep) const;

    std::shared_ptr<platform::Model> decoderModel_;
    std::shared_ptr<platform::Model> jointModel_;
    std::shared_ptr<platform::Model> fusedModel_;
    std::shared_ptr<platform::MultiArray> hState_;
    std::shared_ptr<platform::MultiArray> cState_;
    int lastToken_ = blankId;
};

} // namespace sonqua
