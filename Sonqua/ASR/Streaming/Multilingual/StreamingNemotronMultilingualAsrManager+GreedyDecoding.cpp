#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/HostClock.h"
#include "Sonqua/ASR/ASRError.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"

// The greedy transducer loop over one chunk's encoder frames, through whichever decoder-step stages
// the model set has.
namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::PredictionOptions;

namespace {

// A frame moves on after this many emissions even without a blank.
constexpr int maxSymbolsPerFrame = 10;

const char* const encoderFailed = "Encoder failed to produce output";
const char* const projectedFailed = "B3+B1 fused decoder_joint_noencproj failed";
const char* const argmaxFailed = "Triple-fused decoder_joint_argmax failed";
const char* const fusedFailed = "Fused decoder_joint failed";
const char* const decoderFailed = "Decoder failed";
const char* const jointFailed = "Joint failed";
const char* const noDecodePath =
    "No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint";

std::shared_ptr<MultiArray> requiredOutput(const DictionaryFeatureProvider& outputs, const std::string& name,
                                           const char* failure) {
    auto array = outputs.multiArray(name);
    if (!array) {
        throw ASRError::processingFailed(failure);
    }
    return array;
}

std::shared_ptr<MultiArray> requiredLogits(const DictionaryFeatureProvider& outputs, const char* failure) {
    auto logits = requiredOutput(outputs, "logits", failure);
    if (logits->dataType() != MultiArrayDataType::float32 || logits->count() == 0) {
        throw ASRError::processingFailed(failure);
    }
    return logits;
}

const PredictionOptions& optionsOrDefault(const std::optional<PredictionOptions>& options) {
    static const PredictionOptions none;
    return options ? *options : none;
}

// The first decoder step of a [1, H, U] output as [1, H, 1].
std::shared_ptr<MultiArray> sliceDecoderOutput(const MultiArray& decoderOut) {
    if (!Rank3FloatReader::canRead(decoderOut) || decoderOut.shape()[2] < 1) {
        throw ASRError::processingFailed(decoderFailed);
    }
    const Rank3FloatReader reader(decoderOut);
    auto slice = MultiArray::make({1, reader.rows(), 1}, MultiArrayDataType::float32);
    reader.copyColumn(0, reader.rows(), slice->data<float>());
    return slice;
}

} // namespace

void StreamingNemotronMultilingualAsrManager::decodeEncodedChunk(
    const std::shared_ptr<MultiArray>& encoded, const std::shared_ptr<MultiArray>& encoderProj) {
    std::lock_guard lock(mutex_);
    decodeEncodedChunkLocked(encoded, encoderProj);
}

void StreamingNemotronMultilingualAsrManager::decodeEncodedChunkLocked(
    const std::shared_ptr<MultiArray>& encoded, const std::shared_ptr<MultiArray>& encoderProj) {
    if (!hState_ || !cState_ || !tokenizer_) {
        throw ASRError::notInitialized();
    }
    // Model outputs are read through their own strides: their shapes are checked first.
    if (!encoded || !Rank3FloatReader::canRead(*encoded) ||
        (encoderStepBuf_ && encoded->shape()[1] != encoderStepBuf_->count())) {
        throw ASRError::processingFailed(encoderFailed);
    }
    const std::size_t frames = encoded->shape()[2];
    if (encoderProj && (!Rank3FloatReader::canRead(*encoderProj) || encoderProj->shape()[1] < frames ||
                        encoderProj->shape()[2] != projectionWidth)) {
        throw ASRError::processingFailed(encoderFailed);
    }
    DecoderCursor cursor{lastToken_, hState_, cState_, {}};
    const std::uint64_t start = platform::HostClock::absoluteNanoseconds();
    runGreedyLoop(*encoded, encoderProj.get(), cursor);
    decNanos_ += platform::HostClock::absoluteNanoseconds() - start;
    lastToken_ = cursor.token;
    hState_ = cursor.h;
    cState_ = cursor.c;
    absoluteFrameBase_ += static_cast<std::int64_t>(frames);
    processedChunks_ += 1;
}

void StreamingNemotronMultilingualAsrManager::runGreedyLoop(const MultiArray& encoded,
                                                            const MultiArray* encoderProj,
                                                            DecoderCursor& cursor) {
    const Rank3FloatReader frames(encoded);
    std::optional<Rank3FloatReader> projections;
    if (encoderProj && decoderJointNoEncProj_) {
        projections.emplace(*encoderProj);
    }
    for (std::size_t t = 0; t < frames.columns(); ++t) {
        std::shared_ptr<MultiArray> encoderStep = encoderStepBuf_;
        if (!encoderStep) {
            encoderStep = MultiArray::make({1, frames.rows(), 1}, MultiArrayDataType::float32);
        }
        // The reused buffers are overwritten at every frame: each prediction reads them before the next fill.
        frames.copyColumn(t, frames.rows(), encoderStep->data<float>());
        std::shared_ptr<MultiArray> projStep;
        if (projections) {
            projStep = encoderProjStepBuf_;
            if (!projStep) {
                projStep = MultiArray::make({1, 1, projectionWidth}, MultiArrayDataType::float32);
            }
            projections->copyRow(t, projectionWidth, projStep->data<float>());
        }
        const bool reuseTokenBuffers = !platform::Environment::get("SONQUA_DISABLE_TOKEN_PREALLOC");
        for (int symbols = 0; symbols < maxSymbolsPerFrame; ++symbols) {
            StepResult step = runSymbolStep(encoderStep, projStep, cursor, reuseTokenBuffers);
            if (step.token == config_.blankIdx) {
                break;
            }
            cursor.chunkTokens.push_back(step.token);
            accumulatedTokenIds_.push_back(step.token);
            appendTokenTiming(step.token, static_cast<std::int64_t>(t));
            cursor.h = std::move(step.h);
            cursor.c = std::move(step.c);
            cursor.token = static_cast<std::int32_t>(step.token);
            noteLanguageTag(step.token);
        }
    }
}

StreamingNemotronMultilingualAsrManager::StepResult
StreamingNemotronMultilingualAsrManager::runSymbolStep(const std::shared_ptr<MultiArray>& encoderStep,
                                                       const std::shared_ptr<MultiArray>& projStep,
                                                       const DecoderCursor& cursor, bool reuseTokenBuffers) {
    const bool logitsStagePresent = decoderJoint_ || (decoder_ && joint_);
    enum class Path { projected, argmax, fused, bare };
    std::optional<Path> path;
    if (decoderJointNoEncProj_ && projStep) {
        path = Path::projected;
    } else if (decoderJointArgmax_ && !(vocabularyBias_ && logitsStagePresent)) {
        path = Path::argmax;
    } else if (decoderJoint_) {
        path = Path::fused;
    } else if (decoder_ && joint_) {
        path = Path::bare;
    } else {
        throw ASRError::processingFailed(noDecodePath);
    }

    std::shared_ptr<MultiArray> token = reuseTokenBuffers ? tokenInputBuf_ : nullptr;
    if (!token) {
        token = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    }
    token->setNumber(0, cursor.token);
    std::shared_ptr<MultiArray> tokenLength = reuseTokenBuffers ? tokenLenBuf_ : nullptr;
    if (!tokenLength) {
        tokenLength = MultiArray::make({1}, MultiArrayDataType::int32);
        tokenLength->setNumber(0, 1);
    }
    DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"token", token}, {"token_length", tokenLength}, {"h_in", cursor.h}, {"c_in", cursor.c}});

    StepResult result;
    switch (*path) {
    case Path::projected: {
        inputs.set("encoder_proj", platform::FeatureValue(projStep));
        const auto outputs = decoderJointNoEncProj_->prediction(
            inputs, optionsOrDefault(decoderJointNoEncProjPredictionOptions_));
        const auto logits = requiredLogits(outputs, projectedFailed);
        result.h = requiredOutput(outputs, "h_out", projectedFailed);
        result.c = requiredOutput(outputs, "c_out", projectedFailed);
        result.token = selectTokenLocked(*logits);
        break;
    }
    case Path::argmax: {
        inputs.set("encoder", platform::FeatureValue(encoderStep));
        const auto outputs =
            decoderJointArgmax_->prediction(inputs, optionsOrDefault(decoderJointArgmaxPredictionOptions_));
        const auto id = requiredOutput(outputs, "token_id", argmaxFailed);
        result.h = requiredOutput(outputs, "h_out", argmaxFailed);
        result.c = requiredOutput(outputs, "c_out", argmaxFailed);
        if (id->dataType() != MultiArrayDataType::int32 || id->count() == 0) {
            throw ASRError::processingFailed(argmaxFailed);
        }
        result.token = static_cast<std::int64_t>(id->number(0));
        break;
    }
    case Path::fused: {
        inputs.set("encoder", platform::FeatureValue(encoderStep));
        const auto outputs =
            decoderJoint_->prediction(inputs, optionsOrDefault(decoderJointPredictionOptions_));
        const auto logits = requiredLogits(outputs, fusedFailed);
        result.h = requiredOutput(outputs, "h_out", fusedFailed);
        result.c = requiredOutput(outputs, "c_out", fusedFailed);
        result.token = selectTokenLocked(*logits);
        break;
    }
    case Path::bare: {
        const auto decoded = decoder_->prediction(inputs, optionsOrDefault(decoderPredictionOptions_));
        const auto decoderOut = requiredOutput(decoded, "decoder_out", decoderFailed);
        result.h = requiredOutput(decoded, "h_out", decoderFailed);
        result.c = requiredOutput(decoded, "c_out", decoderFailed);
        DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"encoder", encoderStep}, {"decoder", sliceDecoderOutput(*decoderOut)}});
        const auto joined = joint_->prediction(jointInputs, optionsOrDefault(jointPredictionOptions_));
        result.token = selectTokenLocked(*requiredLogits(joined, jointFailed));
        break;
    }
    }
    return result;
}

} // namespace sonqua
