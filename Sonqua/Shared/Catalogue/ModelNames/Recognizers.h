#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Sonqua/Shared/CanaryPrecision.h"
#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/Shared/UnifiedEncoderPrecision.h"

// File names of the speech recognizers and the forms option scorer. A member without a suffix is
// the base name a bundle is loaded by; one ending in File or Path carries the extension.
namespace sonqua::ModelNames {

// Parakeet TDT recognizers: `parakeetV3`, `parakeetRedux`, `parakeetUltra`, `parakeetV2`,
// `parakeetTdtCtc110m`.
namespace ASR {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoder = "Encoder";
inline constexpr std::string_view encoderFile = "Encoder.mlmodelc";
inline constexpr std::string_view encoderV2File = "Encoder_v2.mlmodelc";
inline constexpr std::string_view encoderInt4File = "EncoderInt4.mlmodelc";
inline constexpr std::string_view decoder = "Decoder";
inline constexpr std::string_view decoderFile = "Decoder.mlmodelc";
inline constexpr std::string_view joint = "JointDecision";
inline constexpr std::string_view jointFile = "JointDecision.mlmodelc";
inline constexpr std::string_view jointV3File = "JointDecisionv3.mlmodelc";
inline constexpr std::string_view ctcHead = "CtcHead";
inline constexpr std::string_view ctcHeadFile = "CtcHead.mlmodelc";
inline constexpr std::string_view vocabularyFile = "parakeet_vocab.json";

// The same vocabulary file for every repository.
std::string_view vocabulary(Repo repo);
// No set holds the vocabulary; a client that needs it adds it.
std::set<std::string> requiredModels();
// No separate encoder.
std::set<std::string> requiredModelsFused();
// The precision chooses the encoder bundle only.
std::set<std::string> requiredModelsV3(ParakeetEncoderPrecision precision);
} // namespace ASR

// CTC models for vocabulary boosting: `parakeetCtc110m`, `parakeetCtc06b`.
namespace CTC {
inline constexpr std::string_view melSpectrogram = "MelSpectrogram";
inline constexpr std::string_view melSpectrogramPath = "MelSpectrogram.mlmodelc";
inline constexpr std::string_view audioEncoder = "AudioEncoder";
inline constexpr std::string_view audioEncoderPath = "AudioEncoder.mlmodelc";
inline constexpr std::string_view vocabularyPath = "vocab.json";

// Without the vocabulary.
std::set<std::string> requiredModels();
} // namespace CTC

// Japanese TDT: `parakeetJa`.
namespace TDTJa {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoder = "Encoder";
inline constexpr std::string_view encoderFile = "Encoder.mlmodelc";
inline constexpr std::string_view decoder = "Decoderv2";
inline constexpr std::string_view decoderFile = "Decoderv2.mlmodelc";
inline constexpr std::string_view joint = "Jointerv2";
inline constexpr std::string_view jointFile = "Jointerv2.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";

std::set<std::string> requiredModels();
} // namespace TDTJa

// `senseVoiceSmall`.
namespace SenseVoice {
inline constexpr std::string_view preprocessor = "SenseVoicePreprocessor";
inline constexpr std::string_view preprocessorFile = "SenseVoicePreprocessor.mlmodelc";
inline constexpr std::string_view encoder = "SenseVoiceSmall";
inline constexpr std::string_view encoderFile = "SenseVoiceSmall.mlmodelc";
inline constexpr std::string_view encoderInt8 = "SenseVoiceSmall_int8";
inline constexpr std::string_view encoderInt8File = "SenseVoiceSmall_int8.mlmodelc";
inline constexpr std::string_view encoderFp32 = "SenseVoiceSmall_fp32";
inline constexpr std::string_view encoderFp32File = "SenseVoiceSmall_fp32.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";

std::set<std::string> requiredModels();
// The 8-bit encoder for exactly "int8", the 32-bit one for exactly "fp32", else the default one.
std::set<std::string> requiredModels(std::optional<std::string_view> precision);
} // namespace SenseVoice

// `paraformerLargeZh`.
namespace ParaformerZh {
inline constexpr std::string_view preprocessor = "ParaformerPreprocessor";
inline constexpr std::string_view preprocessorFile = "ParaformerPreprocessor.mlmodelc";
inline constexpr std::string_view encoder = "ParaformerEncoder";
inline constexpr std::string_view encoderFile = "ParaformerEncoder.mlmodelc";
inline constexpr std::string_view encoderInt8 = "ParaformerEncoder_int8";
inline constexpr std::string_view encoderInt8File = "ParaformerEncoder_int8.mlmodelc";
inline constexpr std::string_view cifAlphas = "ParaformerCifAlphas";
inline constexpr std::string_view cifAlphasFile = "ParaformerCifAlphas.mlmodelc";
inline constexpr std::string_view decoder = "ParaformerDecoder";
inline constexpr std::string_view decoderFile = "ParaformerDecoder.mlmodelc";
inline constexpr std::string_view decoderInt8 = "ParaformerDecoder_int8";
inline constexpr std::string_view decoderInt8File = "ParaformerDecoder_int8.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";

// All six bundles, both precisions; not the vocabulary.
std::set<std::string> requiredModels();
} // namespace ParaformerZh

// Canary 1B v2: `canary1bV2`.
namespace Canary {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view projection = "Projection";
inline constexpr std::string_view encoder = "Encoder";
inline constexpr std::string_view encoderInt4 = "EncoderInt4";
inline constexpr std::string_view encoderInt8 = "EncoderInt8";
inline constexpr std::string_view decoder = "Decoder";
inline constexpr std::string_view decoderInt4 = "DecoderInt4";
inline constexpr std::string_view decoderInt8 = "DecoderInt8";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view projectionFile = "Projection.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";

// The precision chooses the encoder and the decoder.
std::set<std::string> requiredModels(CanaryPrecision precision);
} // namespace Canary

// Streaming end-of-utterance: `parakeetEou160`, `parakeetEou320`, `parakeetEou1280`.
namespace ParakeetEOU {
inline constexpr std::string_view encoder = "streaming_encoder";
inline constexpr std::string_view encoderFile = "streaming_encoder.mlmodelc";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view joint = "joint_decision";
inline constexpr std::string_view jointFile = "joint_decision.mlmodelc";
inline constexpr std::string_view vocab = "vocab.json";

std::set<std::string> requiredModels();
} // namespace ParakeetEOU

// English streaming: `nemotronStreaming2240`, `nemotronStreaming1120`, `nemotronStreaming560`.
namespace NemotronStreaming {
inline constexpr std::string_view preprocessor = "preprocessor";
inline constexpr std::string_view encoder = "encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint";
inline constexpr std::string_view preprocessorFile = "preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";
inline constexpr std::string_view encoderInt8File = "encoder/encoder_int8.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint.mlmodelc";
inline constexpr std::string_view decoderJointFile = "decoder_joint.mlmodelc";
inline constexpr std::string_view tokenizer = "tokenizer.json";
inline constexpr std::string_view metadata = "metadata.json";

// The required encoder is the 8-bit one in the "encoder" folder, not `encoderFile`.
std::set<std::string> requiredModels();
} // namespace NemotronStreaming

// `parakeetUnified`.
namespace ParakeetUnified {
inline constexpr std::string_view streamingEncoderInt8File =
    "parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc";
inline constexpr std::string_view streamingEncoderFp16File =
    "parakeet_unified_encoder_streaming_70_13_13.mlmodelc";
inline constexpr std::string_view offlineEncoderInt8File = "parakeet_unified_encoder_int8.mlmodelc";
inline constexpr std::string_view offlineEncoderFp16File = "parakeet_unified_encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "parakeet_unified_decoder.mlmodelc";
inline constexpr std::string_view jointDecisionFile = "parakeet_unified_joint_decision_single_step.mlmodelc";
inline constexpr std::string_view vocab = "vocab.json";
inline constexpr std::string_view metadata = "metadata.json";

// The context suffix "70_13_13" gives the two fixed streaming names.
std::string streamingEncoderFile(UnifiedEncoderPrecision precision, std::string_view contextSuffix);
std::string_view offlineEncoderFile(UnifiedEncoderPrecision precision);
// Decoder, joint, vocabulary and metadata; a variant beginning with "offline" adds one offline
// encoder, the 16-bit one when the variant ends with "fp16".
std::set<std::string> requiredModels(std::optional<std::string_view> variant);
} // namespace ParakeetUnified

// `nemotronMultilingual`; its required set is in getRequiredModelNames.
namespace NemotronMultilingualStreaming {
inline constexpr std::string_view preprocessor = "preprocessor";
inline constexpr std::string_view encoder = "encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint";
inline constexpr std::string_view preprocessorFile = "preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint.mlmodelc";
inline constexpr std::string_view preprocessorPackage = "preprocessor.mlpackage";
inline constexpr std::string_view encoderPackage = "encoder.mlpackage";
inline constexpr std::string_view decoderPackage = "decoder.mlpackage";
inline constexpr std::string_view jointPackage = "joint.mlpackage";
inline constexpr std::string_view tokenizer = "tokenizer.json";
inline constexpr std::string_view metadata = "metadata.json";
} // namespace NemotronMultilingualStreaming

// `cohereTranscribeCoreml`.
namespace CohereTranscribe {
inline constexpr std::string_view encoder = "cohere_encoder";
inline constexpr std::string_view encoderCompiledFile = "cohere_encoder.mlmodelc";
inline constexpr std::string_view decoderCacheExternal = "cohere_decoder_cache_external";
inline constexpr std::string_view decoderCacheExternalCompiledFile = "cohere_decoder_cache_external.mlmodelc";
inline constexpr std::string_view decoderCacheExternalV2 = "cohere_decoder_cache_external_v2";
inline constexpr std::string_view decoderCacheExternalV2CompiledFile =
    "cohere_decoder_cache_external_v2.mlmodelc";
inline constexpr std::string_view vocab = "vocab.json";

std::set<std::string> requiredModels();
std::set<std::string> requiredModelsLegacy();
} // namespace CohereTranscribe

// The forms option scorer: `quessaForms`.
namespace QuessaForms {
inline constexpr std::string_view model = "quessa_forms_fp16_options32";
inline constexpr std::string_view modelFile = "quessa_forms_fp16_options32.mlmodelc";

std::set<std::string> requiredModels();
} // namespace QuessaForms

} // namespace sonqua::ModelNames
