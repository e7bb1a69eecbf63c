#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionOptions.h"
#include "Sonqua/ASR/Decoding/EncoderFrameView.h"
#include "Sonqua/ASR/Decoding/ReusableJointInputProvider.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"

namespace sonqua {

// The result of one joint-network run.
struct TdtJointDecision {
    int tokenId = 0;
    // As the model gave it, not clamped.
    float probability = 0;
    // Index into the duration bins.
    int durationClass = 0;
    // Present together, with the same count, when the top-K outputs were read.
    std::optional<std::vector<int>> topKIds;
    std::optional<std::vector<float>> topKLogits;
};

// How the greedy decoder talks to the prediction network (decoder model) and the joint
// network: feature names, reused buffers, projection layout and the checks on the joint's
// outputs. Every failure of its own is ASRError.processingFailed; model errors pass through.
class TdtModelInference {
public:
    // Buffers of one decoding call, made once and reused by every model run.
    struct Buffers {
        // Prediction-network inputs "targets" [1, 1] and "target_length" [1] (always 1), int32.
        std::shared_ptr<platform::MultiArray> targets;
        std::shared_ptr<platform::MultiArray> targetLength;
        // Joint inputs: "encoder_step" [1, H, 1] and "decoder_step" [1, 640, 1], float32, aligned.
        std::shared_ptr<ReusableJointInputProvider> jointInputs;
        float* encoderDestPtr = nullptr;
        std::size_t encoderDestStride = 0;
        // Backings of the joint's "token_id", "token_prob" and "duration", [1, 1, 1].
        std::shared_ptr<platform::MultiArray> tokenIdBacking;
        std::shared_ptr<platform::MultiArray> tokenProbBacking;
        std::shared_ptr<platform::MultiArray> durationBacking;
        // Options per model, their backing tables filled once rather than before every run.
        platform::PredictionOptions jointOptions;
        platform::PredictionOptions decoderOptions;
        // The state arrays the decoder's backings were made for.
        const platform::MultiArray* boundHidden = nullptr;
        const platform::MultiArray* boundCell = nullptr;
    };

    explicit TdtModelInference(platform::PredictionOptions predictionOptions = {});

    const platform::PredictionOptions& predictionOptions() const { return predictionOptions_; }

    // Throws the allocator's error.
    Buffers makeBuffers(std::int64_t encoderHiddenSize, const platform::Model& jointModel) const;

    // Runs the prediction network on `token` with the state's arrays as inputs and as the
    // backings of "h_out" and "c_out", so the state is updated in place, and returns the
    // projection ("decoder").
    std::shared_ptr<platform::MultiArray> runDecoder(int token, TdtDecoderState& state,
                                                     const platform::Model& decoderModel,
                                                     Buffers& buffers) const;

    // Copies a [1, 1, 640] or [1, 640, 1] float32 projection into `destination` (a new aligned
    // [1, 640, 1] array when null) and returns it.
    static std::shared_ptr<platform::MultiArray>
    normalizeDecoderProjection(const platform::MultiArray& projection,
                               std::shared_ptr<platform::MultiArray> destination = nullptr);

    // Copies encoder frame `timeIndex` into the encoder step and runs the joint on the decoder
    // step as it stands; the top-K outputs are read only when `needsTopK`.
    TdtJointDecision runJointPrepared(const EncoderFrameView& encoderFrames, std::int64_t timeIndex,
                                      const platform::Model& jointModel, Buffers& buffers,
                                      bool needsTopK) const;

private:
    static std::optional<std::vector<int>> extractInt32Array(const platform::FeatureProvider& outputs,
                                                             const std::string& key);
    static std::optional<std::vector<float>> extractFloat32Array(const platform::FeatureProvider& outputs,
                                                                 const std::string& key);

    platform::PredictionOptions predictionOptions_;
};

} // namespace sonqua
