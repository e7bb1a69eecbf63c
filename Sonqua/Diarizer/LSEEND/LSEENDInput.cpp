/*
 * Holds what one prediction reads and where its results go. The recurrent state arrays are served
 * as inputs and also bound as output backings, so the state written for one chunk is what the next
 * chunk reads, with no copying in between. New mel features and a mask must be loaded before each
 * prediction, and replacing the state requires binding the outputs again.
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDInput.h"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// The check keeps the copy from running past the array or leaving old values at its end. It
// compares total counts, not shapes.
void copyCheckedInput(std::span<const float> values, MultiArray& array) {
    if (values.size() != array.count()) {
        throw LSEENDError::invalidInputSizeError(
            fmt::format("Input size mismatch: new={} expected={}", values.size(), array.count()));
    }
    std::copy(values.begin(), values.end(), array.data<float>());
}

} // namespace

LSEENDInput::LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state)
    : state_(state ? *std::move(state) : LSEENDState::make(metadata)) {
    const auto size = [](int value) { return static_cast<std::size_t>(value); };
    melFeatures_ =
        MultiArray::make({1, size(metadata.melFrames()), size(metadata.nMels)}, MultiArrayDataType::float32);
    decoderMask_ = MultiArray::make({size(metadata.chunkSize)}, MultiArrayDataType::float32);
    outputProbs_ = ANEMemoryUtils::createAlignedArray(
        {1, size(metadata.chunkSize), size(metadata.maxSpeakers)}, MultiArrayDataType::float32, false);
    // Binding comes last because it needs the probability array and the state arrays to exist.
    bindOutputBackings();
}

// Without the new binding, results would still go to the previous state's arrays and the next
// chunk would read a state that never advances.
void LSEENDInput::setState(LSEENDState state) {
    state_ = std::move(state);
    bindOutputBackings();
}

void LSEENDInput::bindOutputBackings() {
    predictionOptions_.outputBackings = {
        {"probs", outputProbs_},
        {"enc_kv_new", state_.encRetKv},
        {"enc_scale_new", state_.encRetScale},
        {"enc_conv_cache_new", state_.encConvCache},
        {"cnn_window_new", state_.cnnWindow},
        {"dec_kv_new", state_.decRetKv},
        {"dec_scale_new", state_.decRetScale},
    };
}

std::set<std::string> LSEENDInput::featureNames() const {
    return {"features",   "enc_kv", "enc_scale", "enc_conv_cache",
            "cnn_window", "dec_kv", "dec_scale", "valid_mask"};
}

// The names here must match featureNames(). Arrays are looked up at each call, so a state set
// later is picked up; an unknown name gives nullopt.
std::optional<platform::FeatureValue> LSEENDInput::featureValue(const std::string& name) const {
    const std::shared_ptr<MultiArray>* array = nullptr;
    if (name == "features") {
        array = &melFeatures_;
    } else if (name == "valid_mask") {
        array = &decoderMask_;
    } else if (name == "enc_kv") {
        array = &state_.encRetKv;
    } else if (name == "enc_scale") {
        array = &state_.encRetScale;
    } else if (name == "enc_conv_cache") {
        array = &state_.encConvCache;
    } else if (name == "cnn_window") {
        array = &state_.cnnWindow;
    } else if (name == "dec_kv") {
        array = &state_.decRetKv;
    } else if (name == "dec_scale") {
        array = &state_.decRetScale;
    }
    if (array == nullptr) {
        return std::nullopt;
    }
    return platform::FeatureValue(*array);
}

// Clears the values within the existing arrays, so the output bindings stay valid.
void LSEENDInput::resetState() {
    state_.reset();
}

// Without a given warm-up count, the zeros in the mask are counted: 0, 0, 0, 1, 1 gives 3. A size
// mismatch throws before warmupFrames_ changes.
void LSEENDInput::loadInputs(std::span<const float> melFeatures, std::span<const float> decoderMask,
                             std::optional<int> warmupFrames) {
    copyCheckedInput(decoderMask, *decoderMask_);
    copyCheckedInput(melFeatures, *melFeatures_);
    // Positive and negative zero alike.
    warmupFrames_ = warmupFrames.value_or(static_cast<int>(
        std::count_if(decoderMask.begin(), decoderMask.end(), [](float v) { return v == 0; })));
}

} // namespace sonqua
