#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionOptions.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderCursor.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualManagerSnapshot.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVocabularySteering.h"
#include "Sonqua/ASR/Streaming/Multilingual/SharedNemotronMultilingualModels.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The decoder-step stages of a stream (the bare prediction and joint networks, the fused stages and
// the batched joint), their prediction options, the small input buffers reused from step to step,
// and one symbol step through whichever stage a decoding loop chooses.
struct NemotronMultilingualStepStages {
    // The width of a projected encoder frame, fixed by the model family.
    static constexpr std::size_t projectionWidth = 640;

    enum class Path { projected, argmax, fused, bare };
    // What a step fails with when a stage's output is missing, per stage.
    struct Failures {
        const char* projected;
        const char* argmax;
        const char* fused;
        const char* decoder;
        const char* joint;
        // Whether the bare path runs with the stored options of the decoder and joint.
        bool bareUsesStoredOptions;
    };
    struct StepResult {
        std::int64_t token = 0;
        std::shared_ptr<platform::MultiArray> h;
        std::shared_ptr<platform::MultiArray> c;
    };

    std::shared_ptr<platform::Model> decoder;
    std::shared_ptr<platform::Model> joint;
    std::shared_ptr<platform::Model> decoderJoint;
    std::shared_ptr<platform::Model> decoderJointArgmax;
    std::shared_ptr<platform::Model> decoderJointNoEncProj;
    std::shared_ptr<platform::Model> jointNoEncProjBatched;
    // Frames the batched joint scores per call.
    std::int64_t batchedK = 8;

    std::optional<platform::PredictionOptions> decoderOptions;
    std::optional<platform::PredictionOptions> jointOptions;
    std::optional<platform::PredictionOptions> decoderJointOptions;
    std::optional<platform::PredictionOptions> decoderJointArgmaxOptions;
    std::optional<platform::PredictionOptions> decoderJointNoEncProjOptions;
    std::optional<platform::PredictionOptions> jointNoEncProjBatchedOptions;

    std::shared_ptr<platform::MultiArray> encoderStepBuf;
    std::shared_ptr<platform::MultiArray> encoderProjStepBuf;
    std::shared_ptr<platform::MultiArray> encProjBatchReusable;
    std::shared_ptr<platform::MultiArray> tokenInputBuf;
    std::shared_ptr<platform::MultiArray> tokenLenBuf;

    // The set's stages (and nothing of earlier ones), K from the batched joint or 8, their options,
    // and fresh step buffers; a token buffer that cannot be made keeps the one before.
    void adopt(const SharedNemotronMultilingualModels& models, std::int64_t encoderDim);
    // The stages, their options, K and the step buffers, into a recognizer's snapshot.
    void describe(NemotronMultilingualManagerSnapshot& snapshot) const;
    // A fused stage, or the bare decoder and joint.
    bool hasDecodePath() const;
    // Only the arg-max stage can choose tokens, and it gives no logits for a bias to act on.
    bool onlyArgmaxChoosesTokens() const;
    // Loads the folder's "decoder_joint" stage (compiled, or compiled from its package) when the
    // stages have none, so that a vocabulary has logits to bias. A failure is logged and leaves the
    // stages as they were.
    void loadLogitsStageForVocabulary(const std::filesystem::path& folder,
                                      const platform::ModelConfiguration& configuration,
                                      const AppLogger& logger);

    // Frame `frame` of "encoded" [1, D, T] as [1, D, 1], and of "encoder_proj" [1, T, 640] as
    // [1, 1, 640], in the reused buffers when there are any; a frame whose floats lie side by side is a
    // view of its array instead.
    std::shared_ptr<platform::MultiArray> encoderStep(const platform::MultiArray& encoded, std::size_t frame);
    std::shared_ptr<platform::MultiArray> projectionStep(const platform::MultiArray& encoderProj,
                                                         std::size_t frame);
    std::shared_ptr<platform::MultiArray> tokenInput(std::int32_t token, bool reuse);
    std::shared_ptr<platform::MultiArray> tokenLengthInput(bool reuse);

    // One prediction-network and joint step from the cursor's token and states, the token chosen
    // through `vocabulary` where the stage gives logits. Throws ASRError.processingFailed with the
    // path's message for a missing or unreadable output, and prediction errors.
    StepResult runSymbolStep(Path path, const Failures& failures,
                             const std::shared_ptr<platform::MultiArray>& encoderStep,
                             const std::shared_ptr<platform::MultiArray>& projStep,
                             const NemotronMultilingualDecoderCursor& cursor, bool reuseTokenBuffers,
                             const NemotronMultilingualVocabularySteering& vocabulary);
};

} // namespace sonqua
