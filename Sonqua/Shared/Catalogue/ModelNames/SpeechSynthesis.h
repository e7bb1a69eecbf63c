#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/ChatterboxNanoOutputCapacity.h"
#include "Sonqua/Shared/PocketTtsModelPlacement.h"
#include "Sonqua/Shared/PocketTtsPrecision.h"

// File names of the text-to-speech engines and their grapheme-to-phoneme models. A member without
// a suffix is the base name a bundle is loaded by; one ending in File carries the extension.
namespace sonqua::ModelNames {

// `pocketTts`.
namespace PocketTTS {
inline constexpr std::string_view condStep = "cond_step";
inline constexpr std::string_view condStepFile = "cond_step.mlmodelc";
inline constexpr std::string_view condPrefill = "cond_prefill";
inline constexpr std::string_view condPrefillFile = "cond_prefill.mlmodelc";
inline constexpr std::string_view flowlmStep = "flowlm_step";
inline constexpr std::string_view flowlmStepV2 = "flowlm_stepv2";
inline constexpr std::string_view flowlmStepV2File = "flowlm_stepv2.mlmodelc";
inline constexpr std::string_view flowDecoder = "flow_decoder";
inline constexpr std::string_view flowDecoderFile = "flow_decoder.mlmodelc";
inline constexpr std::string_view flowDecoderFused = "flow_decoder_fused";
inline constexpr std::string_view flowDecoderFusedFile = "flow_decoder_fused.mlmodelc";
inline constexpr std::string_view flowlmStepAne = "flowlm_step_ane";
inline constexpr std::string_view flowlmStepAneFile = "flowlm_step_ane.mlmodelc";
inline constexpr std::string_view condPrefillAne = "cond_prefill_ane";
inline constexpr std::string_view condPrefillAneFile = "cond_prefill_ane.mlmodelc";
inline constexpr std::string_view pocketState = "pocket_state";
inline constexpr std::string_view pocketStateFile = "pocket_state.mlmodelc";
inline constexpr std::string_view mimiDecoder = "mimi_decoder";
inline constexpr std::string_view mimiDecoderFile = "mimi_decoder.mlmodelc";
inline constexpr std::string_view mimiEncoder = "mimi_encoderv2";
inline constexpr std::string_view mimiEncoderFile = "mimi_encoderv2.mlmodelc";
inline constexpr std::string_view mimiEncoderV3 = "mimi_encoderv3";
inline constexpr std::string_view mimiEncoderV3File = "mimi_encoderv3.mlmodelc";
// A folder of raw constant tables, not a single file.
inline constexpr std::string_view constantsBinDir = "constants_bin";
inline constexpr std::string_view speakerProjWeightFile = "speaker_proj_weight.bin";
inline constexpr std::string_view encoderRecoverPinvFile = "encoder_recover_pinv.bin";

// The named functions of the stateful model.
namespace StateFunction {
inline constexpr std::string_view writeState = "write_state";
inline constexpr std::string_view prefill = "prefill";
inline constexpr std::string_view generate = "generate";
} // namespace StateFunction

// "flowlm_step.mlmodelc" for `fp16` (also without an argument), "flowlm_stepv2.mlmodelc" for `int8`.
std::string_view flowlmStepFile(PocketTtsPrecision precision = PocketTtsPrecision::fp16);
// The precision matters for the `gpu` placement only.
std::set<std::string> requiredModels(PocketTtsPrecision precision, PocketTtsModelPlacement placement);
// The `gpu` placement.
std::set<std::string> requiredModels(PocketTtsPrecision precision);
// The `gpu` placement, 16-bit.
std::set<std::string> requiredModels();
} // namespace PocketTTS

// `styletts2`.
namespace StyleTTS2 {
inline constexpr std::string_view textEncoder = "text_encoder_fp16";
inline constexpr std::string_view textEncoderFile = "text_encoder_fp16.mlmodelc";
inline constexpr std::string_view bert = "bert_fp16";
inline constexpr std::string_view bertFile = "bert_fp16.mlmodelc";
inline constexpr std::string_view refEncoder = "ref_encoder_fp16";
inline constexpr std::string_view refEncoderFile = "ref_encoder_fp16.mlmodelc";
inline constexpr std::string_view fusedDiffusionSampler = "fused_diffusion_sampler_fp16";
inline constexpr std::string_view fusedDiffusionSamplerFile = "fused_diffusion_sampler_fp16.mlmodelc";
inline constexpr std::string_view durationPredictor = "duration_predictor_fp16";
inline constexpr std::string_view durationPredictorFile = "duration_predictor_fp16.mlmodelc";
inline constexpr std::string_view fusedF0nHarSource = "fused_f0n_har_source";
inline constexpr std::string_view fusedF0nHarSourceFile = "fused_f0n_har_source.mlmodelc";
inline constexpr std::string_view decoderPre = "decoder_pre_fp16";
inline constexpr std::string_view decoderPreFile = "decoder_pre_fp16.mlmodelc";
inline constexpr std::string_view decoderUpsample = "decoder_upsample_fp16";
inline constexpr std::string_view decoderUpsampleFile = "decoder_upsample_fp16.mlmodelc";
// Token-length buckets.
inline constexpr std::string_view bertT64File = "bert_fp16_t64.mlmodelc";
inline constexpr std::string_view bertT128File = "bert_fp16_t128.mlmodelc";
inline constexpr std::string_view bertT256File = "bert_fp16_t256.mlmodelc";
inline constexpr std::string_view fusedDiffusionSamplerT64File = "fused_diffusion_sampler_fp16_t64.mlmodelc";
inline constexpr std::string_view fusedDiffusionSamplerT128File =
    "fused_diffusion_sampler_fp16_t128.mlmodelc";
inline constexpr std::string_view fusedDiffusionSamplerT256File =
    "fused_diffusion_sampler_fp16_t256.mlmodelc";

// The eight unbucketed bundles.
std::set<std::string> requiredModels();
// The eight and the six bucket bundles.
std::set<std::string> allModels();
// The two bundles of a bucket of 64, 128 or 256 tokens; empty for any other size.
std::set<std::string> bucketModels(int forT);
} // namespace StyleTTS2

// `supertonic3`.
namespace Supertonic3 {
inline constexpr std::string_view textEncoder = "TextEncoder";
inline constexpr std::string_view textEncoderFile = "TextEncoder.mlmodelc";
inline constexpr std::string_view durationPredictor = "DurationPredictor";
inline constexpr std::string_view durationPredictorFile = "DurationPredictor.mlmodelc";
inline constexpr std::string_view vectorEstimator = "VectorEstimator";
inline constexpr std::string_view vocoder = "Vocoder";
inline constexpr std::string_view vocoderFile = "Vocoder.mlmodelc";
inline constexpr std::string_view configFile = "tts.json";
inline constexpr std::string_view unicodeIndexerFile = "unicode_indexer.json";
inline constexpr std::string_view variantsSubdir = "VectorEstimatorVariants";
inline constexpr std::array<int, 3> aneBuckets{128, 256, 512};

// "VectorEstimator", then "_L" and the bucket, then "_" and the suffix, each when given.
std::string vectorEstimatorName(std::optional<std::string_view> precisionSuffix, std::optional<int> bucket);
// The name as a bundle, inside "VectorEstimatorVariants/" when either argument is given; with
// neither (also without arguments) "VectorEstimator.mlmodelc".
std::string vectorEstimatorFile(std::optional<std::string_view> precisionSuffix = std::nullopt,
                                std::optional<int> bucket = std::nullopt);
// The four bundles.
std::set<std::string> requiredModels();
// The four bundles and the two companion files.
std::set<std::string> requiredFiles();
std::set<std::string> sharedModelFiles();
std::set<std::string> companionFiles();
// The shared bundles, the companion files and the vector estimator of the variant: "dyn-" and a
// suffix name the dynamic one, "ane-" and a suffix one per ANE bucket, anything else the default.
std::set<std::string> requiredFiles(std::optional<std::string_view> veVariant);
} // namespace Supertonic3

// `murrelMicro`, `murrelNano`: one set for both sizes, which differ in the repository folder only.
namespace Murrel {
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";

// "synthesizer_f256.mlmodelc" for 256 frames.
std::string synthesizerFile(int frames);
// One synthesizer per frame bucket and the encoder.
std::set<std::string> requiredModels();
} // namespace Murrel

// `luxtts`.
namespace LuxTts {
inline constexpr std::string_view gpuVariant = "gpu";
inline constexpr std::string_view aneVariant = "ane";
inline constexpr std::string_view tokensFile = "tokens.txt";
inline constexpr std::string_view configFile = "config.json";
inline constexpr std::string_view vocoder282File = "vocoder/Vocoder282.mlmodelc";
inline constexpr std::string_view vocoder555File = "vocoder/Vocoder555.mlmodelc";

std::string textEncoderFile(std::string_view variant);
std::string fmDecoderFile(std::string_view variant);
// "gpu" or "ane" from SONQUA_LUXTTS_VARIANT, trimmed and lower-cased, read on every call; absent for
// any other value and when the variable is unset.
std::optional<std::string> variantOverride();
// The override, else "gpu".
std::string defaultVariant();
// A given variant is used unchanged, without checking; else the default one.
std::set<std::string> requiredFiles(std::optional<std::string_view> variant);
} // namespace LuxTts

// Multilingual grapheme-to-phoneme model (ByT5): `multilingualG2p`.
namespace MultilingualG2P {
inline constexpr std::string_view encoder = "MultilingualG2PEncoder";
inline constexpr std::string_view encoderFile = "MultilingualG2PEncoder.mlmodelc";
inline constexpr std::string_view decoder = "MultilingualG2PDecoder";
inline constexpr std::string_view decoderFile = "MultilingualG2PDecoder.mlmodelc";

std::set<std::string> requiredModels();
} // namespace MultilingualG2P

// English grapheme-to-phoneme model of the text-to-speech front end: `kokoro`.
namespace G2P {
inline constexpr std::string_view encoder = "G2PEncoder";
inline constexpr std::string_view encoderFile = "G2PEncoder.mlmodelc";
inline constexpr std::string_view decoder = "G2PDecoder";
inline constexpr std::string_view decoderFile = "G2PDecoder.mlmodelc";
inline constexpr std::string_view vocabulary = "g2p_vocab";
inline constexpr std::string_view vocabularyFile = "g2p_vocab.json";

std::set<std::string> requiredModels();
} // namespace G2P

// Kokoro on the Neural Engine: `kokoroAne`, `kokoroAneZh`, `kokoroAneJa`. The stage names carry
// their extension.
namespace KokoroAne {
inline constexpr std::string_view albert = "KokoroAlbert.mlmodelc";
inline constexpr std::string_view postAlbert = "KokoroPostAlbert.mlmodelc";
inline constexpr std::string_view alignment = "KokoroAlignment.mlmodelc";
inline constexpr std::string_view prosody = "KokoroProsody.mlmodelc";
inline constexpr std::string_view noise = "KokoroNoise_v2.mlmodelc";
inline constexpr std::string_view vocoder = "KokoroVocoder.mlmodelc";
inline constexpr std::string_view tail = "KokoroTail_v2.mlmodelc";
inline constexpr std::string_view vocab = "vocab.json";
inline constexpr std::string_view defaultVoiceFile = "af_heart.bin";
inline constexpr std::string_view defaultVoiceFileZh = "voices/zf_001.bin";
inline constexpr std::string_view defaultVoiceFileJa = "voices/jf_alpha.bin";
inline constexpr std::string_view g2pwModelZh = "g2pw/g2pw.mlmodelc";
// The whole acoustic model as one graph, in place of the seven stages: the bundle of Kokoro's ONNX
// export in the Linux model set.
inline constexpr std::string_view singleGraph = "KokoroSingleGraph.mlmodelc";

// The seven stage bundles.
std::set<std::string> requiredCoreMLModels();
// The single graph, the vocabulary and the default voice: what `kokoroAne` needs where the Linux model
// set stands in for it.
std::set<std::string> requiredSingleGraphModels();
std::set<std::string> requiredModels();
std::set<std::string> requiredModelsZh();
std::set<std::string> requiredModelsJa();
} // namespace KokoroAne

// `neuTts`.
namespace NeuTts {
inline constexpr std::string_view prefillFile = "LM-Prefill-T768-M2048-fp16.mlmodelc";
inline constexpr std::string_view decodeFile = "LM-Decode-M2048-fp16-stateful.mlmodelc";
inline constexpr std::string_view codecFile = "NeuCodec-Decoder-fp16.mlmodelc";
inline constexpr std::string_view tokenizerFile = "tokenizer.json";

// The three bundles, not the tokenizer.
std::set<std::string> requiredModels();
} // namespace NeuTts

// `chatterbox`.
namespace Chatterbox {
inline constexpr std::string_view prefillFile = "T3-Prefill-T256-M1024-fp16.mlmodelc";
inline constexpr std::string_view decodeFile = "T3-Decode-M1024-fp16-stateful.mlmodelc";
inline constexpr std::string_view flowFile = "Flow-N500-fp16.mlmodelc";
inline constexpr std::string_view vocoderFile = "HiFT-T1000-fp16.mlmodelc";
inline constexpr std::string_view tablesFile = "tables/tables.safetensors";
inline constexpr std::string_view defaultVoiceFile = "tables/voice-default.safetensors";
inline constexpr std::string_view tokenizerFile = "tokenizer/grapheme_mtl_merged_expanded_v1.json";

// The four bundles.
std::set<std::string> requiredModels();
// Tables, default voice, tokenizer, in this order.
std::vector<std::string> auxFiles();
} // namespace Chatterbox

// `chatterboxNano`.
namespace ChatterboxNano {
inline constexpr std::string_view prefillFile = "T3Nano-Prefill-T512-M1536-fp16.mlmodelc";
inline constexpr std::string_view decodeFile = "T3Nano-Decode-M1536-fp16-stateful.mlmodelc";
inline constexpr std::string_view flowFile = "FlowMean-N500-fp16.mlmodelc";
inline constexpr std::string_view vocoderFile = "HiFT-T1000-fp16.mlmodelc";
inline constexpr std::string_view flowFileExtended = "FlowMean-N1000-fp16.mlmodelc";
inline constexpr std::string_view vocoderFileExtended = "HiFT-T2000-fp16.mlmodelc";
inline constexpr std::string_view tablesFile = "tables/tables.safetensors";
inline constexpr std::string_view defaultVoiceFile = "tables/voice-default.safetensors";
inline constexpr std::string_view vocabFile = "tokenizer/vocab.json";
inline constexpr std::string_view mergesFile = "tokenizer/merges.txt";
inline constexpr std::string_view addedTokensFile = "tokenizer/added_tokens.json";

// The standard set.
std::set<std::string> requiredModels();
std::set<std::string> requiredModels(ChatterboxNanoOutputCapacity capacity);
// Tables, default voice, vocabulary, merges, added tokens, in this order.
std::vector<std::string> auxFiles();
} // namespace ChatterboxNano

} // namespace sonqua::ModelNames
