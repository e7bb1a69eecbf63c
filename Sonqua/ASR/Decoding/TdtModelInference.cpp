/*
 * Runs a separate prediction network and joint network, one step at a time. makeBuffers() sets up
 * the arrays and options of a call, which the later steps reuse. runDecoder() feeds a token and
 * updates the state, normalizeDecoderProjection() brings the resulting projection into the joint's
 * input layout, and runJointPrepared() adds an encoder frame and reads the decision. What changes
 * between steps lives in the caller's Buffers and TdtDecoderState; the object itself contributes
 * its prediction options. The projection must therefore be in the joint's decoder array before a
 * decision is asked for.
 */
#include "Sonqua/ASR/Decoding/TdtModelInference.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/ASR/Decoding/StridedFloatCopy.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"
#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::FeatureProvider;
using platform::FeatureValue;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::MultiArrayLayout;

namespace {

// Both sizes the joint's decoder input and identifies the hidden axis of a projection.
constexpr std::size_t projectionSize = TdtDecoderState::decoderHiddenSize;

// The prediction network's inputs over the call's target buffers and the state's arrays.
class DecoderInputs : public FeatureProvider {
public:
    // Keeps references, so it must not outlive the buffers or the state; runDecoder() makes one
    // for each prediction.
    DecoderInputs(const TdtModelInference::Buffers& buffers, const TdtDecoderState& state)
        : buffers_(buffers), state_(state) {}

    std::set<std::string> featureNames() const override {
        return {"targets", "target_length", "h_in", "c_in"};
    }
    std::optional<FeatureValue> featureValue(const std::string& name) const override {
        if (name == "targets") {
            return FeatureValue(buffers_.targets);
        }
        if (name == "target_length") {
            return FeatureValue(buffers_.targetLength);
        }
        if (name == "h_in") {
            return FeatureValue(state_.hiddenState);
        }
        if (name == "c_in") {
            return FeatureValue(state_.cellState);
        }
        return std::nullopt;
    }

private:
    const TdtModelInference::Buffers& buffers_;
    const TdtDecoderState& state_;
};

// Whether the model can write output `name` into `backing`. Outputs a model does not declare
// in that form are left unbound, so the checks on its actual outputs can report them.
bool acceptsBacking(const Model& model, const std::string& name, const MultiArray& backing) {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    auto found = outputs.find(name);
    if (found == outputs.end() || !found->second.multiArrayConstraint) {
        return false;
    }
    const auto& constraint = *found->second.multiArrayConstraint;
    // Element type and shape must both fit before the array is offered as an output's storage.
    return constraint.dataType == backing.dataType() && constraint.accepts(backing.shape());
}

void bindIfAccepted(platform::PredictionOptions& options, const Model& model, const std::string& name,
                    const std::shared_ptr<MultiArray>& backing) {
    // A refused array is no error: results are fetched by name from the prediction's outputs,
    // wherever they were written.
    if (acceptsBacking(model, name, *backing)) {
        options.outputBackings.insert_or_assign(name, backing);
    }
}

// Element 0 as a signed 32-bit integer; other element types are converted, saturating.
int int32Element(const MultiArray& array) {
    if (array.dataType() == MultiArrayDataType::int32) {
        return array.data<std::int32_t>()[0];
    }
    const double value = array.number(0);
    // Handled first because comparisons with such a value are false, so it would slip past both
    // limits to a cast that is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // The limits are applied before the cast, which is undefined outside the range: 3e9 becomes
    // 2147483647, while 12.9 is truncated to 12.
    if (value <= std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<int>(value);
}

bool fitsInt32(std::size_t value) {
    return value <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

// For error messages: {1, 640, 1} reads 1x640x1.
std::string dimensionsJoinedWithX(const std::vector<std::size_t>& shape) {
    return fmt::format("{}", fmt::join(shape, "x"));
}

} // namespace

TdtModelInference::TdtModelInference(platform::PredictionOptions predictionOptions)
    : predictionOptions_(std::move(predictionOptions)) {}

// Joint outputs are bound here once, as their arrays stay the same throughout the call. The
// decoder's state outputs depend on the state's arrays, so runDecoder() binds those. The hidden
// size is cast to an unsigned size and must not be negative.
TdtModelInference::Buffers TdtModelInference::makeBuffers(std::int64_t encoderHiddenSize,
                                                          const Model& jointModel) const {
    Buffers buffers;
    buffers.targets = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    buffers.targetLength = MultiArray::make({1}, MultiArrayDataType::int32);
    // One token per prediction, so the length is written once and never touched again here.
    buffers.targetLength->data<std::int32_t>()[0] = 1;
    auto encoderStep = ANEMemoryUtils::createAlignedArray({1, static_cast<std::size_t>(encoderHiddenSize), 1},
                                                          MultiArrayDataType::float32, true);
    auto decoderStep =
        ANEMemoryUtils::createAlignedArray({1, projectionSize, 1}, MultiArrayDataType::float32, true);
    // Pointer and stride are kept so that each joint run can write its frame straight into the
    // input array.
    buffers.encoderDestPtr = encoderStep->data<float>();
    buffers.encoderDestStride = encoderStep->strides()[1];
    buffers.jointInputs = std::make_shared<ReusableJointInputProvider>(encoderStep, decoderStep);
    buffers.tokenIdBacking = MultiArray::make({1, 1, 1}, MultiArrayDataType::int32);
    buffers.tokenProbBacking = MultiArray::make({1, 1, 1}, MultiArrayDataType::float32);
    buffers.durationBacking = MultiArray::make({1, 1, 1}, MultiArrayDataType::int32);

    buffers.jointOptions = predictionOptions_;
    // Drops backings that came with the general options, leaving the joint with those accepted
    // below.
    buffers.jointOptions.outputBackings.clear();
    bindIfAccepted(buffers.jointOptions, jointModel, "token_id", buffers.tokenIdBacking);
    bindIfAccepted(buffers.jointOptions, jointModel, "token_prob", buffers.tokenProbBacking);
    bindIfAccepted(buffers.jointOptions, jointModel, "duration", buffers.durationBacking);
    buffers.decoderOptions = predictionOptions_;
    return buffers;
}

std::shared_ptr<MultiArray> TdtModelInference::runDecoder(int token, TdtDecoderState& state,
                                                          const Model& decoderModel, Buffers& buffers) const {
    buffers.targets->data<std::int32_t>()[0] = token;
    // Rebinds when the state's arrays are not the ones bound last; otherwise the new states could
    // be written into the arrays of an earlier state. For a run of tokens on the same state, the
    // existing bindings are reused.
    if (buffers.boundHidden != state.hiddenState.get() || buffers.boundCell != state.cellState.get()) {
        // Cleared first, so that an array the model does not accept this time cannot leave an old
        // binding under its name.
        buffers.decoderOptions.outputBackings.clear();
        // The array bound as h_out is also the one given as h_in, and likewise for the cell state:
        // an accepting model writes the new states over the old.
        bindIfAccepted(buffers.decoderOptions, decoderModel, "h_out", state.hiddenState);
        bindIfAccepted(buffers.decoderOptions, decoderModel, "c_out", state.cellState);
        // Recorded whether or not the model accepted the arrays, so the test is not repeated for
        // every token.
        buffers.boundHidden = state.hiddenState.get();
        buffers.boundCell = state.cellState.get();
    }
    const auto outputs =
        compatPrediction(decoderModel, DecoderInputs(buffers, state), buffers.decoderOptions);
    // The state takes the outputs before the projection is checked, so after the error below it
    // may already have moved past the token.
    state.update(outputs);
    auto projection = outputs.multiArray("decoder");
    if (!projection) {
        throw ASRError::processingFailed("Invalid decoder output");
    }
    return projection;
}

// Accepts {1, 1, projectionSize} or {1, projectionSize, 1} and gives {1, projectionSize, 1}. A
// null destination is allocated; a given one is filled in place and returned, so a projection
// cached in it is overwritten.
std::shared_ptr<MultiArray>
TdtModelInference::normalizeDecoderProjection(const MultiArray& projection,
                                              std::shared_ptr<MultiArray> destination) {
    const auto& shape = projection.shape();
    if (shape.size() != 3) {
        throw ASRError::processingFailed("Invalid decoder projection rank: " + MultiArrayLayout::text(shape));
    }
    if (shape[0] != 1) {
        throw ASRError::processingFailed(fmt::format("Unsupported decoder batch dimension: {}", shape[0]));
    }
    // The copy below reads raw floats, so another element type has to be refused, not converted.
    if (projection.dataType() != MultiArrayDataType::float32) {
        throw ASRError::processingFailed(
            fmt::format("Unsupported decoder projection type: {}", projection.dataType().name()));
    }
    std::size_t hiddenAxis = 0;
    std::size_t timeAxis = 0;
    // The last axis is tried first: {1, 1, projectionSize} gives hidden axis 2 and time axis 1. If
    // both axes have that size, this branch wins and the time axis check then rejects the shape,
    // unless the size is 1.
    if (shape[2] == projectionSize) {
        hiddenAxis = 2;
        timeAxis = 1;
    } else if (shape[1] == projectionSize) {
        hiddenAxis = 1;
        timeAxis = 2;
    } else {
        throw ASRError::processingFailed("Decoder projection hidden size mismatch: " +
                                         MultiArrayLayout::text(shape));
    }
    if (shape[timeAxis] != 1) {
        throw ASRError::processingFailed("Decoder projection time axis must be 1: " +
                                         MultiArrayLayout::text(shape));
    }
    if (!destination) {
        destination =
            ANEMemoryUtils::createAlignedArray({1, projectionSize, 1}, MultiArrayDataType::float32, true);
    } else if (destination->dataType() != MultiArrayDataType::float32 ||
               destination->shape() != std::vector<std::size_t>{1, projectionSize, 1}) {
        throw ASRError::processingFailed("Prepared decoder step shape mismatch: " +
                                         dimensionsJoinedWithX(destination->shape()));
    }
    // Strides come from the arrays, since either may be padded. With a source stride of 1 and a
    // destination stride of 16, value 3 goes from offset 3 to offset 48.
    const std::size_t sourceStride = projection.strides()[hiddenAxis];
    const std::size_t destinationStride = destination->strides()[1];
    // Strides above 2147483647 are refused before any value is copied.
    if (!fitsInt32(destinationStride)) {
        throw ASRError::processingFailed("Decoder destination stride exceeds supported range");
    }
    if (!fitsInt32(sourceStride)) {
        throw ASRError::processingFailed("Decoder projection stride exceeds supported range");
    }
    stridedFloatCopy(projection.data<float>(), sourceStride, destination->data<float>(), destinationStride,
                     projectionSize);
    return destination;
}

TdtJointDecision TdtModelInference::runJointPrepared(const EncoderFrameView& encoderFrames,
                                                     std::int64_t timeIndex, const Model& jointModel,
                                                     Buffers& buffers, bool needsTopK) const {
    // Fills the encoder side alone; the decoder side is whatever was last written to the joint's
    // decoder array. Repeated calls with a new time index thus reuse one projection.
    encoderFrames.copyFrame(timeIndex, buffers.encoderDestPtr, buffers.encoderDestStride);
    const auto outputs = compatPrediction(jointModel, *buffers.jointInputs, buffers.jointOptions);
    const auto tokenId = outputs.multiArray("token_id");
    if (!tokenId) {
        throw ASRError::processingFailed("Joint decision output missing token_id");
    }
    const auto tokenProb = outputs.multiArray("token_prob");
    if (!tokenProb) {
        throw ASRError::processingFailed("Joint decision output missing token_prob");
    }
    const auto duration = outputs.multiArray("duration");
    if (!duration) {
        throw ASRError::processingFailed("Joint decision output missing duration");
    }
    // Just element 0 of each output is read below, so an empty output or one with several
    // decisions is refused.
    if (tokenId->count() != 1 || tokenProb->count() != 1 || duration->count() != 1) {
        throw ASRError::processingFailed("Joint decision returned unexpected tensor shapes");
    }

    TdtJointDecision decision;
    decision.tokenId = int32Element(*tokenId);
    // Float values are read directly; other element types go through the general number
    // conversion.
    decision.probability = tokenProb->dataType() == MultiArrayDataType::float32
                               ? tokenProb->data<float>()[0]
                               : static_cast<float>(tokenProb->number(0));
    decision.durationClass = int32Element(*duration);
    // Returns before the top-K outputs are looked at, so their absence or a bad format cannot fail
    // a caller that does not need them.
    if (!needsTopK) {
        return decision;
    }
    auto ids = extractInt32Array(outputs, "top_k_ids");
    auto logits = extractFloat32Array(outputs, "top_k_logits");
    // Both missing is accepted and leaves both fields without a value; one without the other is an
    // error.
    if (ids.has_value() != logits.has_value()) {
        throw ASRError::processingFailed(
            "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
    }
    // Entry i of the ids belongs to entry i of the logits, so unequal lengths could not be paired.
    if (ids && ids->size() != logits->size()) {
        throw ASRError::processingFailed(
            fmt::format("Joint decision top-K length mismatch: {} vs {}", ids->size(), logits->size()));
    }
    decision.topKIds = std::move(ids);
    decision.topKLogits = std::move(logits);
    return decision;
}

// A missing output gives no value, which the caller can tell apart from an empty array; a wrong
// element type throws.
std::optional<std::vector<int>> TdtModelInference::extractInt32Array(const FeatureProvider& outputs,
                                                                     const std::string& key) {
    const auto array = outputs.multiArray(key);
    if (!array) {
        return std::nullopt;
    }
    if (array->dataType() != MultiArrayDataType::int32) {
        throw ASRError::processingFailed(
            fmt::format("Expected Int32 for {}, got {}", key, array->dataType().rawValue()));
    }
    // Through the strides the array reports: a top-K output need not be contiguous.
    const std::int32_t* data = array->data<std::int32_t>();
    std::vector<int> values(array->count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = data[array->elementOffset(i)];
    }
    return values;
}

std::optional<std::vector<float>> TdtModelInference::extractFloat32Array(const FeatureProvider& outputs,
                                                                         const std::string& key) {
    const auto array = outputs.multiArray(key);
    if (!array) {
        return std::nullopt;
    }
    if (array->dataType() != MultiArrayDataType::float32) {
        throw ASRError::processingFailed(
            fmt::format("Expected Float32 for {}, got {}", key, array->dataType().rawValue()));
    }
    const float* data = array->data<float>();
    std::vector<float> values(array->count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Index i counts logical elements, not storage slots: with a last-axis stride of 2, three
        // logits are read from offsets 0, 2 and 4.
        values[i] = data[array->elementOffset(i)];
    }
    return values;
}

} // namespace sonqua
