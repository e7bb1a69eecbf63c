#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionOptions.h"

// What the multilingual recognizer's decoding stages fail with when an output they need is missing or
// cannot be read, and the small steps both decoding loops share around their predictions.
namespace sonqua::NemotronMultilingualDecoderMessages {

inline constexpr const char* encoderFailed = "Encoder failed to produce output";
inline constexpr const char* noDecodePath =
    "No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint";
inline constexpr const char* projectedFailed = "B3+B1 fused decoder_joint_noencproj failed";
inline constexpr const char* argmaxFailed = "Triple-fused decoder_joint_argmax failed";
inline constexpr const char* fusedFailed = "Fused decoder_joint failed";
inline constexpr const char* decoderFailed = "Decoder failed";
inline constexpr const char* jointFailed = "Joint failed";
inline constexpr const char* speculativeDecoderFailed = "Speculative decoder failed";
inline constexpr const char* speculativeJointFailed = "Speculative joint_noencproj_batched failed";
inline constexpr const char* drainProjectedFailed = "Drain B3+B1 failed";
inline constexpr const char* drainArgmaxFailed = "Drain B2 failed";
inline constexpr const char* drainFusedFailed = "Drain B1 failed";
inline constexpr const char* drainDecoderFailed = "Drain decoder failed";
inline constexpr const char* drainJointFailed = "Drain joint failed";

// The first step of a "decoder_out" [1, H, U] as float32 [1, H, 1]. Throws
// ASRError.processingFailed with `failure` for an output of another shape or type.
std::shared_ptr<platform::MultiArray> sliceDecoderOutput(const platform::MultiArray& decoderOut,
                                                         const char* failure);

// The named output of a prediction; throws ASRError.processingFailed with `failure` when it is missing.
std::shared_ptr<platform::MultiArray> requiredOutput(const platform::DictionaryFeatureProvider& outputs,
                                                     const std::string& name, const char* failure);
// A stage's stored options, or default ones.
const platform::PredictionOptions&
optionsOrDefault(const std::optional<platform::PredictionOptions>& options);

} // namespace sonqua::NemotronMultilingualDecoderMessages
