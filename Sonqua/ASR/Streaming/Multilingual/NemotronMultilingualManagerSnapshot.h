/*
 * Gathers into one plain value the models, buffers, prediction options and progress counters of a
 * stream, with no logic of its own. Members held by shared pointer keep their objects alive for as
 * long as the snapshot exists, and a later write into such an array shows through it. Numbers,
 * flags, vectors and strings are copies, so they stay as they were when the snapshot was filled.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelState.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionOptions.h"
#include "Sonqua/ASR/Streaming/NemotronMelExtractor.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

// What a multilingual streaming recognizer holds at one moment, for diagnostics and tests. The
// models, arrays and extractors are the recognizer's own objects, not copies.
struct NemotronMultilingualManagerSnapshot {
    std::shared_ptr<platform::Model> encoder;
    std::shared_ptr<platform::Model> decoder;
    std::shared_ptr<platform::Model> joint;
    // A null stage pointer means that the stage is not loaded. The shared set loader, for one,
    // fills at most one of the fused stages: arg-max first, then the one without encoder
    // projection, then the plain one.
    std::shared_ptr<platform::Model> decoderJoint;
    std::shared_ptr<platform::Model> decoderJointArgmax;
    std::shared_ptr<platform::Model> decoderJointNoEncProj;
    std::shared_ptr<platform::Model> jointNoEncProjBatched;
    std::shared_ptr<NemotronMelExtractor> melExtractor;
    std::shared_ptr<NemotronMelExtractor> prefetchMelExtractor;
    std::shared_ptr<platform::ModelState> encoderState;
    std::shared_ptr<platform::MultiArray> cacheChannel;
    std::shared_ptr<platform::MultiArray> cacheTime;
    std::shared_ptr<platform::MultiArray> cacheLen;
    std::shared_ptr<platform::MultiArray> melCache;
    std::shared_ptr<platform::MultiArray> prefetchedEncoded;
    // The speculative loop's window of projected frames, shaped {1, K, projection width}. It is
    // refilled for each window, so its content belongs to the last one scored.
    std::shared_ptr<platform::MultiArray> encProjBatchReusable;
    std::shared_ptr<platform::MultiArray> hState;
    std::shared_ptr<platform::MultiArray> cState;
    std::shared_ptr<platform::MultiArray> encoderStepBuf;
    std::shared_ptr<platform::MultiArray> encoderProjStepBuf;
    std::shared_ptr<platform::MultiArray> tokenInputBuf;
    std::shared_ptr<platform::MultiArray> tokenLenBuf;
    // Empty options mean that the stage has no preallocated outputs to offer.
    std::optional<platform::PredictionOptions> encoderPredictionOptions;
    std::optional<platform::PredictionOptions> decoderPredictionOptions;
    std::optional<platform::PredictionOptions> jointPredictionOptions;
    std::optional<platform::PredictionOptions> decoderJointPredictionOptions;
    std::optional<platform::PredictionOptions> decoderJointArgmaxPredictionOptions;
    std::optional<platform::PredictionOptions> decoderJointNoEncProjPredictionOptions;
    std::optional<platform::PredictionOptions> jointNoEncProjBatchedPredictionOptions;
    std::int64_t jointNoEncProjBatchedK = 0;
    std::int32_t lastToken = 0;
    std::int32_t currentPromptId = 0;
    bool hasVocabularyBias = false;
    std::vector<std::int64_t> accumulatedTokenIds;
    std::vector<TokenTiming> accumulatedTokenTimings;
    std::optional<std::string> firstDetectedLanguage;
    std::int64_t absoluteFrameBase = 0;
    std::int64_t processedChunks = 0;
    std::int64_t rescueFrameCursor = 0;
    bool rescueSpanOpen = false;
    bool inBlankRescue = false;
};

} // namespace sonqua
