#include "Sonqua/ASR/Streaming/RnntDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/ASR/Streaming/RnntDecoderError.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

bool isFloatArray(const MultiArray& array) {
    return array.dataType() == MultiArrayDataType::float32 || array.dataType() == MultiArrayDataType::float16;
}

// Element [0, row, column, 0 …] of a float array of rank 3 or more, through its strides.
float rnntFloatAt(const MultiArray& array, std::size_t row, std::size_t column) {
    const std::size_t offset = row * array.strides()[1] + column * array.strides()[2];
    if (array.dataType() == MultiArrayDataType::float32) {
        return array.data<float>()[offset];
    }
    return platform::halfToFloat(array.data<std::uint16_t>()[offset]);
}

void requireDecodable(const MultiArray& array, const char* what) {
    if (array.shape().size() < 3 || array.shape()[0] < 1 || !isFloatArray(array)) {
        throw ASRError::processingFailed(
            fmt::format("The {} output must be a float array of rank 3 or more", what));
    }
}

std::shared_ptr<MultiArray> requiredOutput(const DictionaryFeatureProvider& outputs,
                                           const std::string& name) {
    auto array = outputs.multiArray(name);
    if (!array) {
        throw RnntDecoderError::missingOutput(name);
    }
    return array;
}

int tokenOf(const DictionaryFeatureProvider& outputs) {
    const auto token = requiredOutput(outputs, "token_id");
    if (token->count() == 0) {
        throw ASRError::processingFailed("The joint network's \"token_id\" output is empty");
    }
    const double value = token->number(0);
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        throw ASRError::processingFailed("The joint network's \"token_id\" output is no token id");
    }
    return static_cast<int>(value);
}

std::shared_ptr<MultiArray> targetsOf(int lastToken) {
    auto targets = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    targets->data<std::int32_t>()[0] = lastToken;
    return targets;
}

} // namespace

RnntDecoder::RnntDecoder(std::shared_ptr<platform::Model> decoderModel,
                         std::shared_ptr<platform::Model> jointModel,
                         std::shared_ptr<platform::Model> fusedModel)
    : decoderModel_(std::move(decoderModel)), jointModel_(std::move(jointModel)),
      fusedModel_(std::move(fusedModel)) {
    if (!decoderModel_ || !jointModel_) {
        throw std::invalid_argument("An RNNT decoder needs its prediction and joint networks");
    }
    resetState();
}

void RnntDecoder::resetState() {
    hState_ = makeZeroState();
    cState_ = makeZeroState();
    lastToken_ = blankId;
}

std::shared_ptr<MultiArray> RnntDecoder::makeZeroState() {
    return MultiArray::make({layers, 1, hiddenSize}, MultiArrayDataType::float32);
}

RnntDecoder::DecodeResult RnntDecoder::decodeWithEOU(const MultiArray& encoderOutput, int /*timeOffset*/,
                                                     int skipFrames, std::optional<int> validOutLen) {
    requireDecodable(encoderOutput, "encoder");
    const std::size_t frames = encoderOutput.shape()[2];
    std::size_t endFrame = frames;
    if (validOutLen) {
        endFrame = std::min(frames, static_cast<std::size_t>(std::max(*validOutLen, 0)));
    }
    Hypothesis hypothesis{lastToken_, hState_, cState_};
    DecodeResult result;
    for (std::size_t t = static_cast<std::size_t>(std::max(skipFrames, 0)); t < endFrame; ++t) {
        const auto encoderStep = extractEncoderStep(encoderOutput, t);
        for (int symbol = 0; symbol < maxSymbolsPerStep; ++symbol) {
            const StepResult step = fusedModel_ ? runFusedStep(hypothesis, encoderStep)
                                                : runReferenceStep(hypothesis, encoderStep);
            if (step.token == eouId) {
                // The stop keeps the hypothesis of the tokens before it.
                result.eouDetected = true;
                lastToken_ = hypothesis.lastToken;
                hState_ = hypothesis.h;
                cState_ = hypothesis.c;
                return result;
            }
            if (step.token == blankId) {
                break;
            }
            result.tokenIds.push_back(step.token);
            result.tokenFrames.push_back(static_cast<int>(t));
            hypothesis = {step.token, step.h, step.c};
        }
    }
    lastToken_ = hypothesis.lastToken;
    hState_ = hypothesis.h;
    cState_ = hypothesis.c;
    return result;
}

std::shared_ptr<MultiArray> RnntDecoder::extractEncoderStep(const MultiArray& encoderOutput,
                                                            std::size_t timeIndex) {
    const std::size_t channels = encoderOutput.shape()[1];
    auto step = MultiArray::make({1, channels, 1}, MultiArrayDataType::float32);
    float* out = step->data<float>();
    for (std::size_t i = 0; i < channels; ++i) {
        out[i] = rnntFloatAt(encoderOutput, i, timeIndex);
    }
    return step;
}

std::shared_ptr<MultiArray> RnntDecoder::sliceDecoderStep(std::shared_ptr<MultiArray> decoder) {
    requireDecodable(*decoder, "prediction network's \"decoder\"");
    if (decoder->shape().size() != 3 || decoder->shape()[2] < 2) {
        return decoder;
    }
    const std::size_t channels = decoder->shape()[1];
    const std::size_t last = decoder->shape()[2] - 1;
    auto step = MultiArray::make({1, channels, 1}, MultiArrayDataType::float32);
    float* out = step->data<float>();
    for (std::size_t i = 0; i < channels; ++i) {
        out[i] = rnntFloatAt(*decoder, i, last);
    }
    return step;
}

RnntDecoder::StepResult RnntDecoder::runFusedStep(const Hypothesis& hypothesis,
                                                  const std::shared_ptr<MultiArray>& encoderStep) const {
    const DictionaryFeatureProvider inputs(
        std::map<std::string, std::shared_ptr<MultiArray>>{{"targets", targetsOf(hypothesis.lastToken)},
                                                           {"h_in", hypothesis.h},
                                                           {"c_in", hypothesis.c},
                                                           {"encoder_step", encoderStep}});
    const DictionaryFeatureProvider outputs = fusedModel_->prediction(inputs);
    StepResult step;
    step.token = tokenOf(outputs);
    step.h = requiredOutput(outputs, "h_out");
    step.c = requiredOutput(outputs, "c_out");
    return step;
}

RnntDecoder::StepResult RnntDecoder::runReferenceStep(const Hypothesis& hypothesis,
                                                      const std::shared_ptr<MultiArray>& encoderStep) const {
    auto targetLength = MultiArray::make({1}, MultiArrayDataType::int32);
    targetLength->data<std::int32_t>()[0] = 1;
    const DictionaryFeatureProvider decoderInputs(
        std::map<std::string, std::shared_ptr<MultiArray>>{{"targets", targetsOf(hypothesis.lastToken)},
                                                           {"target_length", targetLength},
                                                           {"h_in", hypothesis.h},
                                                           {"c_in", hypothesis.c}});
    const DictionaryFeatureProvider decoderOutputs = decoderModel_->prediction(decoderInputs);
    const auto decoderStep = sliceDecoderStep(requiredOutput(decoderOutputs, "decoder"));
    const DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"encoder_step", encoderStep}, {"decoder_step", decoderStep}});
    const DictionaryFeatureProvider jointOutputs = jointModel_->prediction(jointInputs);
    StepResult step;
    step.token = tokenOf(jointOutputs);
    step.h = requiredOutput(decoderOutputs, "h_out");
    step.c = requiredOutput(decoderOutputs, "c_out");
    return step;
}

} // namespace sonqua
