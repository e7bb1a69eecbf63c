#pragma once

#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/PredictionOptions.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDMetadata.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDState.h"

namespace sonqua {

// The inputs of one LS-EEND prediction, reused for every chunk: a window of log-mel frames
// ("features"), the decoder mask ("valid_mask") and the recurrent state. The prediction options bind
// the outputs to arrays of this object: "probs" to outputProbs and each new state ("enc_kv_new"…) to
// the state array it replaces. The runtime reads every input before it writes any backing, so the
// state advances in place with no copy. Belongs to one front end, which guards it.
class LSEENDInput : public platform::FeatureProvider {
public:
    // Uses `state`'s arrays as they are, or a new zeroed state. Throws when an array cannot be made.
    explicit LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state = std::nullopt);

    const LSEENDState& state() const { return state_; }
    // Rebinds the state outputs to the new arrays.
    void setState(LSEENDState state);
    // Leading frames of this chunk whose outputs are dropped.
    int warmupFrames() const { return warmupFrames_; }
    void setWarmupFrames(int frames) { warmupFrames_ = frames; }

    // [1, melFrames, nMels], dense.
    const std::shared_ptr<platform::MultiArray>& melFeatures() const { return melFeatures_; }
    // [chunkSize], dense: 0 for warm-up frames, 1 past the model's delay.
    const std::shared_ptr<platform::MultiArray>& decoderMask() const { return decoderMask_; }
    // [1, chunkSize, maxSpeakers], aligned strides.
    const std::shared_ptr<platform::MultiArray>& outputProbs() const { return outputProbs_; }
    const platform::PredictionOptions& predictionOptions() const { return predictionOptions_; }

    std::set<std::string> featureNames() const override;
    // The eight inputs; nothing for any other name ("probs" is an output only).
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override;

    // Zero-fills the six state arrays in place.
    void resetState();
    // Copies the mask, then the features, each checked against its array's size first
    // (LSEENDError::invalidInputSize); without a warm-up count, the mask's zeros are counted.
    void loadInputs(std::span<const float> melFeatures, std::span<const float> decoderMask,
                    std::optional<int> warmupFrames = std::nullopt);

private:
    void bindOutputBackings();

    LSEENDState state_;
    std::shared_ptr<platform::MultiArray> melFeatures_;
    std::shared_ptr<platform::MultiArray> decoderMask_;
    std::shared_ptr<platform::MultiArray> outputProbs_;
    platform::PredictionOptions predictionOptions_;
    int warmupFrames_ = 0;
};

} // namespace sonqua
