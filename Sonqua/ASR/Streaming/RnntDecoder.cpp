/*
 * Decodes encoder frames by handing a Steps object to the greedy loop. Steps works on its own
 * hypothesis: enterFrame() cuts out a frame, choose() runs the models, emit() adopts the chosen
 * token with its LSTM state, and commit() writes the hypothesis back to the decoder. Model errors
 * thrown before commit() therefore leave the decoder's state as it was, and the next chunk
 * continues from the last committed one.
 */
#include "Sonqua/ASR/Streaming/RnntDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/ASR/Decoding/RnntGreedyLoop.h"
#include "Sonqua/ASR/Streaming/FloatColumn.h"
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

// Later code reads shape()[2], so the rank has to be checked first; `what` only names the output
// in the message.
void requireDecodable(const MultiArray& array, const char* what) {
    if (array.shape().size() < 3 || array.shape()[0] < 1 || !isFloatArray(array)) {
        throw ASRError::processingFailed(
            fmt::format("The {} output must be a float array of rank 3 or more", what));
    }
}

// Turns an absent output into an error carrying its name, so callers can use the returned pointer
// without a null check.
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
    // Checked while still a double, because converting NaN or an out-of-range value to int is
    // undefined. 1024.0 becomes 1024, and a fraction would be cut off.
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        throw ASRError::processingFailed("The joint network's \"token_id\" output is no token id");
    }
    return static_cast<int>(value);
}

// One batch entry with one token: the prediction network advances a single symbol per run and
// keeps the earlier ones in its LSTM state.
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
    // Both are required even when a fused stage is given and they are never run.
    if (!decoderModel_ || !jointModel_) {
        throw std::invalid_argument("An RNNT decoder needs its prediction and joint networks");
    }
    resetState();
}

void RnntDecoder::resetState() {
    // Makes new arrays instead of clearing the old ones, so a pointer taken from hState() earlier
    // still shows the former state.
    hState_ = makeZeroState();
    cState_ = makeZeroState();
    lastToken_ = blankId;
}

std::shared_ptr<MultiArray> RnntDecoder::makeZeroState() {
    return MultiArray::make({layers, 1, hiddenSize}, MultiArrayDataType::float32);
}

// The steps of one call: the fused stage or the two networks run afresh from the hypothesis at every
// symbol; the tokens and their frames go to the result, the hypothesis to the decoder at the end.
class RnntDecoder::Steps : public RnntDecodingSteps {
public:
    // The hypothesis shares the decoder's state arrays instead of copying them. Steps only swaps
    // pointers and does not write into the arrays, so the decoder's state stays intact until
    // commit().
    Steps(RnntDecoder& decoder, const MultiArray& encoderOutput, DecodeResult& result)
        : decoder_(decoder), encoderOutput_(encoderOutput),
          result_(result), hypothesis_{decoder.lastToken_, decoder.hState_, decoder.cState_} {}

    // The column is cut once and reused for every symbol chosen on this frame, so this has to run
    // before choose().
    void enterFrame(std::size_t frame) override { encoderStep_ = FloatColumn::of(encoderOutput_, frame); }
    std::int64_t choose() override {
        // The outcome waits in chosen_ and reaches the hypothesis only through emit(). A blank
        // that is not emitted thus leaves the token and LSTM state unchanged, as transducer
        // decoding requires.
        chosen_ = decoder_.fusedModel_ ? decoder_.runFusedStep(hypothesis_, encoderStep_)
                                       : decoder_.runReferenceStep(hypothesis_, encoderStep_);
        return chosen_.token;
    }
    void emit(std::int64_t token, std::size_t frame) override {
        result_.tokenIds.push_back(static_cast<int>(token));
        result_.tokenFrames.push_back(static_cast<int>(frame));
        // Takes the states of the latest choose(), so it must follow the choice it emits. After
        // token 7, the next run gets 7 as its target along with the states that produced it.
        hypothesis_ = {chosen_.token, chosen_.h, chosen_.c};
    }
    // Also at the end-of-utterance token: the stop keeps the hypothesis of the tokens before it.
    void commit() override {
        decoder_.lastToken_ = hypothesis_.lastToken;
        decoder_.hState_ = hypothesis_.h;
        decoder_.cState_ = hypothesis_.c;
    }

private:
    RnntDecoder& decoder_;
    const MultiArray& encoderOutput_;
    DecodeResult& result_;
    Hypothesis hypothesis_;
    std::shared_ptr<MultiArray> encoderStep_;
    StepResult chosen_;
};

RnntDecoder::DecodeResult RnntDecoder::decodeWithEOU(const MultiArray& encoderOutput, int /*timeOffset*/,
                                                     int skipFrames, std::optional<int> validOutLen) {
    requireDecodable(encoderOutput, "encoder");
    const std::size_t frames = encoderOutput.shape()[2];
    std::size_t endFrame = frames;
    if (validOutLen) {
        // Raised to 0 before the cast, since a negative int would become a huge unsigned count.
        // With 20 frames, 15 gives 15, 30 gives 20 and -3 gives 0.
        endFrame = std::min(frames, static_cast<std::size_t>(std::max(*validOutLen, 0)));
    }
    DecodeResult result;
    // Steps fills `result` by reference while the loop runs; only the end-of-utterance flag comes
    // from the loop's return value.
    Steps steps(*this, encoderOutput, result);
    result.eouDetected =
        RnntGreedyLoop::run(steps, static_cast<std::size_t>(std::max(skipFrames, 0)), endFrame,
                            {.blankId = blankId, .maxSymbolsPerFrame = maxSymbolsPerStep, .stopId = eouId});
    return result;
}

std::shared_ptr<MultiArray> RnntDecoder::sliceDecoderStep(std::shared_ptr<MultiArray> decoder) {
    requireDecodable(*decoder, "prediction network's \"decoder\"");
    // Keeps only the last time step for the joint network: an output of shape [1, 640, 2] is cut
    // at index 1. A single step, or a rank above 3, is passed on whole.
    if (decoder->shape().size() != 3 || decoder->shape()[2] < 2) {
        return decoder;
    }
    return FloatColumn::of(*decoder, decoder->shape()[2] - 1);
}

RnntDecoder::StepResult RnntDecoder::runFusedStep(const Hypothesis& hypothesis,
                                                  const std::shared_ptr<MultiArray>& encoderStep) const {
    const DictionaryFeatureProvider inputs(
        std::map<std::string, std::shared_ptr<MultiArray>>{{"targets", targetsOf(hypothesis.lastToken)},
                                                           {"h_in", hypothesis.h},
                                                           {"c_in", hypothesis.c},
                                                           {"encoder_step", encoderStep}});
    // One prediction yields the token and the next LSTM states together, so no separate decoder
    // step has to be sliced.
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
    // Matches the single token in "targets".
    targetLength->data<std::int32_t>()[0] = 1;
    const DictionaryFeatureProvider decoderInputs(
        std::map<std::string, std::shared_ptr<MultiArray>>{{"targets", targetsOf(hypothesis.lastToken)},
                                                           {"target_length", targetLength},
                                                           {"h_in", hypothesis.h},
                                                           {"c_in", hypothesis.c}});
    // The prediction network runs first because the joint network takes its output as
    // "decoder_step".
    const DictionaryFeatureProvider decoderOutputs = decoderModel_->prediction(decoderInputs);
    const auto decoderStep = sliceDecoderStep(requiredOutput(decoderOutputs, "decoder"));
    const DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"encoder_step", encoderStep}, {"decoder_step", decoderStep}});
    const DictionaryFeatureProvider jointOutputs = jointModel_->prediction(jointInputs);
    StepResult step;
    step.token = tokenOf(jointOutputs);
    // The states come from the prediction network, not the joint one, and take effect only if the
    // token is emitted.
    step.h = requiredOutput(decoderOutputs, "h_out");
    step.c = requiredOutput(decoderOutputs, "c_out");
    return step;
}

} // namespace sonqua
