/*
 * Decodes with one graph whose every run yields both logits and the states that would follow the
 * current token. run() keeps those states aside, so decide() can be called for frame after frame
 * without moving the decoder state, and feed() copies them in when the next token arrives. target_
 * and logits_ tie the methods together: a non-null logits_ tells feed() that the kept states
 * belong to the current token and need no further run. A token must be set by feed(), rebuild() or
 * prepare() before decide() is called.
 */
#include "Sonqua/ASR/Decoding/TdtFusedDecodingSteps.h"

#include <cmath>
#include <set>
#include <string>

#include <fmt/format.h>

#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/Shared/LogitsArgmax.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"
#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "Sonqua/Shared/ML/MultiArrayExtensions.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::FeatureValue;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::MultiArrayLayout;

namespace {

// The index of the largest of `count` logits from `offset` in a dense array, the earlier one on equal
// values; a value that is not a number never wins.
std::size_t argmax(const MultiArray& logits, std::size_t offset, std::size_t count) {
    // Presents the slice as one frame of `count` classes, so the result counts from `offset`: with
    // 1025 token logits, the largest duration logit at position 1027 gives 2. The strides describe
    // a dense block, which run() ensures.
    const auto range = MultiArray::view(logits, offset, {1, 1, count}, {count, count, 1});
    return static_cast<std::size_t>(LogitsArgmax::argmaxPerFrame(*range, 1).at(0));
}

// The softmax of the largest of `count` values; 0 when it is not finite.
float softmaxOfMaximum(const float* first, std::size_t count, float maximum) {
    // An infinite maximum would put infinity minus infinity, not a number, into the sum.
    if (!std::isfinite(maximum)) {
        return 0;
    }
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Subtracting the maximum keeps each exponent at or below 0, so nothing overflows, and the
        // maximum's own term is 1. Logits 2, 1, 0 sum to 1 + 0.368 + 0.135 = 1.503, a probability
        // of about 0.665.
        sum += std::exp(static_cast<double>(first[i]) - maximum);
    }
    // The comparison is also false for a sum that is not a number, so one such logit gives 0.
    return sum > 0 ? static_cast<float>(1.0 / sum) : 0.0f;
}

// Allocates a new array per call, unlike the reused targets_, so a decoder side the caller has
// cached keeps its token when later ones are fed.
std::shared_ptr<MultiArray> tokenArray(int token) {
    auto array = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = token;
    return array;
}

} // namespace

// The graph's inputs over the steps' buffers and the decoder state's arrays, without a map per run.
class TdtFusedDecodingSteps::Inputs : public platform::FeatureProvider {
public:
    explicit Inputs(const TdtFusedDecodingSteps& steps) : steps_(steps) {}

    std::set<std::string> featureNames() const override {
        return {std::string(encoderInput), std::string(targetInput), std::string(targetLengthInput),
                std::string(firstStateInput), std::string(secondStateInput)};
    }
    std::optional<FeatureValue> featureValue(const std::string& name) const override {
        if (name == encoderInput) {
            return FeatureValue(steps_.encoderStep_);
        }
        if (name == targetInput) {
            return FeatureValue(steps_.targets_);
        }
        if (name == targetLengthInput) {
            return FeatureValue(steps_.targetLength_);
        }
        if (name == firstStateInput) {
            return FeatureValue(steps_.state_.hiddenState);
        }
        if (name == secondStateInput) {
            return FeatureValue(steps_.state_.cellState);
        }
        return std::nullopt;
    }

private:
    const TdtFusedDecodingSteps& steps_;
};

// Looks at the names of one input and one output; sizes are left to the constructor and run(). A
// model with just one of the two names goes to the split steps.
bool TdtFusedDecodingSteps::runs(const Model& jointModel) {
    const auto& description = jointModel.modelDescription();
    return description.inputDescriptionsByName.contains(std::string(encoderInput)) &&
           description.outputDescriptionsByName.contains(std::string(logitsOutput));
}

TdtFusedDecodingSteps::TdtFusedDecodingSteps(const Model& model, const EncoderFrameView& encoderFrames,
                                             TdtDecoderState& state, std::size_t tokenCount,
                                             std::size_t durationCount)
    : model_(model), encoderFrames_(encoderFrames), state_(state), tokenCount_(tokenCount),
      durationCount_(durationCount) {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    const auto logits = outputs.find(std::string(logitsOutput));
    if (logits != outputs.end() && logits->second.multiArrayConstraint) {
        const auto& shape = logits->second.multiArrayConstraint->shape;
        // An empty shape or a last dimension of 0 settles nothing here and passes; run() still
        // checks the real count. With 1025 token and 5 duration logits, a declared 1030 fits.
        if (!shape.empty() && shape.back() != 0 && shape.back() != tokenCount + durationCount) {
            throw ASRError::processingFailed(fmt::format(
                "Decoder-joint model {} gives {} logits per step; {} token and {} duration logits expected",
                modelName(), shape.back(), tokenCount, durationCount));
        }
    }
    encoderStep_ = ANEMemoryUtils::createAlignedArray({1, encoderFrames.hiddenSize(), 1},
                                                      MultiArrayDataType::float32, true);
    targets_ = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    targetLength_ = MultiArray::make({1}, MultiArrayDataType::int32);
    // Stays 1 for the whole call, since a run takes exactly one token.
    targetLength_->data<std::int32_t>()[0] = 1;
}

std::string TdtFusedDecodingSteps::modelName() const {
    return model_.url().filename().string();
}

std::shared_ptr<MultiArray> TdtFusedDecodingSteps::feed(int token) {
    // With no current token there is nothing to move past: the states are taken as they stand, as
    // those from before `token`.
    if (target_) {
        // The states after the current token: the last run's when it ran on them (any frame gives the
        // same, the prediction network does not see the encoder), else one run now.
        if (!logits_) {
            run();
        }
        // Copied into the state's existing arrays instead of replacing them, so whoever shares
        // those arrays sees the states move. run() has checked that the shapes agree.
        copyData(*state_.hiddenState, *nextFirstState_);
        copyData(*state_.cellState, *nextSecondState_);
    }
    target_ = token;
    // Needed even when the same token is fed twice in a row: the states have changed, so the kept
    // outputs no longer match them.
    logits_.reset();
    return tokenArray(token);
}

std::shared_ptr<MultiArray> TdtFusedDecodingSteps::rebuild(int token) {
    // The states are already those from before the token: nothing to run.
    target_ = token;
    logits_.reset();
    return tokenArray(token);
}

void TdtFusedDecodingSteps::prepare(const MultiArray& decoderSide) {
    // Checked before the raw read below, so a float projection is not taken for a token id.
    if (decoderSide.dataType() != MultiArrayDataType::int32 || decoderSide.count() != 1) {
        throw ASRError::processingFailed("Decoder-joint decoder side must be one Int32 token, got " +
                                         MultiArrayLayout::text(decoderSide.shape()) + " " +
                                         std::string(decoderSide.dataType().name()));
    }
    const int token = decoderSide.data<std::int32_t>()[0];
    // Preparing the token that is already current keeps the last outputs, which lets the next
    // feed() move the states without another run.
    if (target_ != token) {
        logits_.reset();
    }
    target_ = token;
}

// Runs the graph on the buffered encoder frame, the current token and the state's arrays, and
// checks the outputs before they are kept. The decoder state itself is left alone; feed() moves
// it.
void TdtFusedDecodingSteps::run() {
    if (!target_) {
        throw ASRError::processingFailed("Decoder-joint model run before any token was fed");
    }
    targets_->data<std::int32_t>()[0] = *target_;
    const auto outputs = compatPrediction(model_, Inputs(*this), {});
    auto logits = outputs.multiArray(std::string(logitsOutput));
    if (!logits || logits->dataType() != MultiArrayDataType::float32) {
        throw ASRError::processingFailed(
            fmt::format("Decoder-joint model {} gave no Float32 \"{}\"", modelName(), logitsOutput));
    }
    // Counts the elements over all dimensions, so logits for more than one step are refused too.
    if (logits->count() != tokenCount_ + durationCount_) {
        throw ASRError::processingFailed(
            fmt::format("Decoder-joint model {} gave {} logits; {} token and {} duration logits expected",
                        modelName(), logits->count(), tokenCount_, durationCount_));
    }
    // argmax() and softmaxOfMaximum() walk the logits as one contiguous block; gaps between
    // elements would otherwise be read as logits.
    if (logits->strides() != MultiArrayLayout::denseStrides(logits->shape())) {
        auto dense = MultiArray::make(logits->shape(), MultiArrayDataType::float32);
        copyData(*dense, *logits);
        logits = dense;
    }
    // Requires the type and shape of the present state, because feed() later copies the result
    // over it.
    const auto nextState = [&](std::string_view name, const MultiArray& current) {
        auto next = outputs.multiArray(std::string(name));
        if (!next || next->dataType() != MultiArrayDataType::float32 || next->shape() != current.shape()) {
            throw ASRError::processingFailed(fmt::format("Decoder-joint model {} gave no \"{}\" of shape {}",
                                                         modelName(), name,
                                                         MultiArrayLayout::text(current.shape())));
        }
        return next;
    };
    nextFirstState_ = nextState(firstStateOutput, *state_.hiddenState);
    nextSecondState_ = nextState(secondStateOutput, *state_.cellState);
    // Set last, after both states have passed: feed() takes a non-null logits_ to mean that they
    // are there.
    logits_ = std::move(logits);
}

TdtJointDecision TdtFusedDecodingSteps::decide(std::int64_t timeIndex, bool /*needsTopK*/) {
    // The frame must be in place before the run. Each decision runs the graph anew, as kept logits
    // may come from another frame.
    encoderFrames_.copyFrame(timeIndex, encoderStep_->data<float>(), encoderStep_->strides()[1]);
    run();
    const float* tokenLogits = logits_->data<float>();
    const std::size_t token = argmax(*logits_, 0, tokenCount_);

    TdtJointDecision decision;
    decision.tokenId = static_cast<int>(token);
    // The softmax covers the token logits alone; the duration logits form a distribution of their
    // own.
    decision.probability = softmaxOfMaximum(tokenLogits, tokenCount_, tokenLogits[token]);
    // A class index, not yet a number of frames.
    decision.durationClass = static_cast<int>(argmax(*logits_, tokenCount_, durationCount_));
    return decision;
}

} // namespace sonqua
