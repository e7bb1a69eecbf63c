/*
 * Checks which model files the catalogue requires for a repository, and the rules that turn a
 * variant, precision, placement or step size into file names. The bulk is one table of expected
 * name sets, walked by a single test that compares whole sets, so the order of names plays no part
 * there. A second test holds that table against Repo::allCases(), so a repository added without a
 * row fails. The LuxTTS default depends on an environment variable, so it is tested separately
 * with the variable set or cleared for every case. The remaining tests call the per-model helpers
 * directly, with expected values written out by hand.
 */
#include "Sonqua/Shared/Catalogue/ModelNames.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/SortformerConfig.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

namespace ModelNames = sonqua::ModelNames;
using sonqua::Repo;
using Names = std::set<std::string>;

// Four name families (ami, ch, dih2, dih3) times five step sizes give 20 bundles. The rows of all
// four LS-EEND repositories expect this whole list when no variant is given: a plain request is
// not narrowed to the repository's own family. A new step size would therefore mean four more
// names here.
const Names lseendAll{
    "100ms/ls_eend_ami_100ms.mlmodelc",  "200ms/ls_eend_ami_200ms.mlmodelc",
    "300ms/ls_eend_ami_300ms.mlmodelc",  "400ms/ls_eend_ami_400ms.mlmodelc",
    "500ms/ls_eend_ami_500ms.mlmodelc",  "100ms/ls_eend_ch_100ms.mlmodelc",
    "200ms/ls_eend_ch_200ms.mlmodelc",   "300ms/ls_eend_ch_300ms.mlmodelc",
    "400ms/ls_eend_ch_400ms.mlmodelc",   "500ms/ls_eend_ch_500ms.mlmodelc",
    "100ms/ls_eend_dih2_100ms.mlmodelc", "200ms/ls_eend_dih2_200ms.mlmodelc",
    "300ms/ls_eend_dih2_300ms.mlmodelc", "400ms/ls_eend_dih2_400ms.mlmodelc",
    "500ms/ls_eend_dih2_500ms.mlmodelc", "100ms/ls_eend_dih3_100ms.mlmodelc",
    "200ms/ls_eend_dih3_200ms.mlmodelc", "300ms/ls_eend_dih3_300ms.mlmodelc",
    "400ms/ls_eend_dih3_400ms.mlmodelc", "500ms/ls_eend_dih3_500ms.mlmodelc",
};

// The seven bundles expected when no variant is given, all from the fp16 folder. Neither the
// palettized folder nor the SortformerOffline bundle, both of which the bundle helpers can name,
// belongs to this set. A variant given in the table is a full path from this list and comes back
// as the single required name.
const Names sortformerAll{
    "v3/fp16/Sortformer_v2.mlmodelc",
    "v3/fp16/Sortformer_v2.1.mlmodelc",
    "v3/fp16/SortformerNvidiaLow_v2.mlmodelc",
    "v3/fp16/SortformerNvidiaLow_v2.1.mlmodelc",
    "v3/fp16/SortformerNvidiaHigh_v2.mlmodelc",
    "v3/fp16/SortformerNvidiaHigh_v2.1.mlmodelc",
    "v3/fp16/SortformerEfficient_v2.1.mlmodelc",
};

// The eight files without a bucket suffix. A bucket variant such as "t64" replaces this set with
// two files, "all" adds the six bucket files to it, and the unknown "t96" falls back to it
// unchanged.
const Names styleTTS2Base{
    "text_encoder_fp16.mlmodelc",       "bert_fp16.mlmodelc",
    "ref_encoder_fp16.mlmodelc",        "fused_diffusion_sampler_fp16.mlmodelc",
    "duration_predictor_fp16.mlmodelc", "fused_f0n_har_source.mlmodelc",
    "decoder_pre_fp16.mlmodelc",        "decoder_upsample_fp16.mlmodelc",
};

// Returns the union of both sets. The first set is taken by value, so the shared constants passed
// in stay unchanged for the rows that follow. The constants must be defined above the table:
// objects in one source file are initialised in order of definition, and a base set further down
// would still be unconstructed when the table copies it.
Names with(Names names, const Names& more) {
    names.insert(more.begin(), more.end());
    return names;
}

// The five files common to every Supertonic row. The vector estimator is left out because it is
// the one part the variant chooses; each row adds its own, and "ane-q8" adds three of them.
const Names supertonicShared{"TextEncoder.mlmodelc", "DurationPredictor.mlmodelc", "Vocoder.mlmodelc",
                             "tts.json", "unicode_indexer.json"};
// The seven stages shared by the three kokoroAne repositories. Their rows add vocab.json and a
// voice file, whose path differs per repository, and the Zh row also adds the g2pw bundle. Plain
// kokoro shares none of these names.
const Names kokoroStages{"KokoroAlbert.mlmodelc",  "KokoroPostAlbert.mlmodelc", "KokoroAlignment.mlmodelc",
                         "KokoroProsody.mlmodelc", "KokoroNoise_v2.mlmodelc",   "KokoroVocoder.mlmodelc",
                         "KokoroTail_v2.mlmodelc"};
// One encoder and eight synthesizers, nine names in all. The f numbers rise by 128 from 256 to
// 1024, then jump to 2048, so the list can't be produced by one even step. Both Murrel
// repositories expect it, and the "micro" variant on murrelNano changes nothing.
const Names murrelAll{
    "encoder.mlmodelc",          "synthesizer_f256.mlmodelc",  "synthesizer_f384.mlmodelc",
    "synthesizer_f512.mlmodelc", "synthesizer_f640.mlmodelc",  "synthesizer_f768.mlmodelc",
    "synthesizer_f896.mlmodelc", "synthesizer_f1024.mlmodelc", "synthesizer_f2048.mlmodelc"};
// Holds no encoder on purpose of the rule under test: without a variant, none is required.
// "offline" adds the int8 encoder and "offline-fp16" the one without a suffix, while
// "streaming-fp16" and the capitalised "Offline" match no such rule and leave these four names.
const Names unifiedBase{"parakeet_unified_decoder.mlmodelc",
                        "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json",
                        "metadata.json"};

// One row of the table: a request and the complete answer to it. Rows with odd spelling, such as
// "INT4" for parakeetV3 or "FP32" for senseVoiceSmall, pin down that variants are matched with
// case and that an unmatched one gives the default set instead of an error. For canary1bV2 that
// default is the int4 pair, so "FP16" yields EncoderInt4 and DecoderInt4.
struct RequiredCase {
    Repo repo;
    // Empty means that the caller names no variant, which is what the coverage test looks for. The
    // view does not own its text; the rows use string literals, which live as long as the program.
    std::optional<std::string_view> variant;
    // The full set, not a sample: a surplus name fails the row just as a missing one does.
    Names expected;
};

// Every repository without a variant, and every variant rule with its edges.
const std::vector<RequiredCase> requiredCases{
    {Repo::quessaForms, std::nullopt, {"quessa_forms_fp16_options32.mlmodelc"}},
    {Repo::quessaForms, "int8", {"quessa_forms_fp16_options32.mlmodelc"}},
    {Repo::vad, std::nullopt, {"silero-vad-unified-256ms-v6.2.1.mlmodelc"}},
    {Repo::parakeetV3,
     std::nullopt,
     {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
    {Repo::parakeetV3,
     "int8",
     {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
    {Repo::parakeetV3,
     "int8-v2",
     {"Preprocessor.mlmodelc", "Encoder_v2.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
    {Repo::parakeetV3,
     "int4",
     {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
    {Repo::parakeetV3,
     "INT4",
     {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
    {Repo::parakeetRedux,
     std::nullopt,
     {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
    {Repo::parakeetUltra,
     std::nullopt,
     {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
    {Repo::parakeetUltra,
     "int4",
     {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
    {Repo::parakeetV2,
     std::nullopt,
     {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
    {Repo::parakeetCtc110m, std::nullopt, {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}},
    {Repo::parakeetCtc06b, std::nullopt, {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}},
    {Repo::senseVoiceSmall, std::nullopt, {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"}},
    {Repo::senseVoiceSmall, "int8", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc"}},
    {Repo::senseVoiceSmall, "fp32", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc"}},
    {Repo::senseVoiceSmall, "FP32", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"}},
    {Repo::campPlus, std::nullopt, {"CamPlusPreprocessor.mlmodelc", "CamPlusPlus.mlmodelc"}},
    {Repo::fsmnVad, std::nullopt, {"FsmnVadPreprocessor.mlmodelc", "FsmnVad.mlmodelc"}},
    {Repo::paraformerLargeZh,
     std::nullopt,
     {"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc", "ParaformerEncoder_int8.mlmodelc",
      "ParaformerCifAlphas.mlmodelc", "ParaformerDecoder.mlmodelc", "ParaformerDecoder_int8.mlmodelc"}},
    {Repo::parakeetJa,
     std::nullopt,
     {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"}},
    {Repo::parakeetEou160,
     std::nullopt,
     {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"}},
    {Repo::parakeetEou320,
     std::nullopt,
     {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"}},
    {Repo::parakeetEou1280,
     std::nullopt,
     {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"}},
    {Repo::nemotronStreaming2240,
     std::nullopt,
     {"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
      "decoder_joint.mlmodelc", "tokenizer.json", "metadata.json"}},
    {Repo::nemotronStreaming1120,
     std::nullopt,
     {"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
      "decoder_joint.mlmodelc", "tokenizer.json", "metadata.json"}},
    {Repo::nemotronStreaming560,
     std::nullopt,
     {"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
      "decoder_joint.mlmodelc", "tokenizer.json", "metadata.json"}},
    {Repo::parakeetUnified, std::nullopt, unifiedBase},
    {Repo::parakeetUnified, "offline", with(unifiedBase, {"parakeet_unified_encoder_int8.mlmodelc"})},
    {Repo::parakeetUnified, "offline-fp16", with(unifiedBase, {"parakeet_unified_encoder.mlmodelc"})},
    {Repo::parakeetUnified, "streaming-fp16", unifiedBase},
    {Repo::parakeetUnified, "Offline", unifiedBase},
    {Repo::nemotronMultilingual,
     std::nullopt,
     {"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
      "decoder_joint.mlmodelc", "decoder_joint_noencproj.mlmodelc", "joint_noencproj_batched.mlmodelc"}},
    {Repo::diarizer, std::nullopt, {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}},
    {Repo::diarizer,
     "offline",
     {"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc",
      "plda-parameters.json"}},
    {Repo::diarizer, "Offline", {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}},
    {Repo::kokoro, std::nullopt, {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"}},
    {Repo::kokoroAne, std::nullopt, with(kokoroStages, {"vocab.json", "af_heart.bin"})},
    {Repo::kokoroAneZh, std::nullopt,
     with(kokoroStages, {"vocab.json", "voices/zf_001.bin", "g2pw/g2pw.mlmodelc"})},
    {Repo::kokoroAneJa, std::nullopt, with(kokoroStages, {"vocab.json", "voices/jf_alpha.bin"})},
    {Repo::sortformer, std::nullopt, sortformerAll},
    {Repo::sortformer, "v3/fp16/Sortformer_v2.1.mlmodelc", {"v3/fp16/Sortformer_v2.1.mlmodelc"}},
    {Repo::nemotron3Diarization, std::nullopt, {"learnable_sil_emb.bin", "pre_encode_proj_t.bin"}},
    {Repo::nemotron3Diarization, "nemotron3_v1.mlmodelc", {"nemotron3_v1.mlmodelc"}},
    {Repo::lseendAmi, std::nullopt, lseendAll},
    {Repo::lseendAmi, "100ms/ls_eend_ami_100ms", {"100ms/ls_eend_ami_100ms.mlmodelc"}},
    {Repo::lseendCallHome, std::nullopt, lseendAll},
    {Repo::lseendDihard2, std::nullopt, lseendAll},
    {Repo::lseendDihard2, "300ms/ls_eend_dih2_300ms", {"300ms/ls_eend_dih2_300ms.mlmodelc"}},
    {Repo::lseendDihard3, std::nullopt, lseendAll},
    {Repo::pocketTts,
     std::nullopt,
     {"cond_prefill.mlmodelc", "flowlm_step.mlmodelc", "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc",
      "constants_bin"}},
    {Repo::pocketTts,
     "int8",
     {"cond_prefill.mlmodelc", "flowlm_step.mlmodelc", "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc",
      "constants_bin"}},
    {Repo::multilingualG2p,
     std::nullopt,
     {"MultilingualG2PEncoder.mlmodelc", "MultilingualG2PDecoder.mlmodelc"}},
    {Repo::parakeetTdtCtc110m,
     std::nullopt,
     {"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
    {Repo::cohereTranscribeCoreml,
     std::nullopt,
     {"cohere_encoder.mlmodelc", "cohere_decoder_cache_external_v2.mlmodelc", "vocab.json"}},
    {Repo::canary1bV2,
     std::nullopt,
     {"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt4.mlmodelc", "DecoderInt4.mlmodelc",
      "vocab.json"}},
    {Repo::canary1bV2,
     "int4",
     {"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt4.mlmodelc", "DecoderInt4.mlmodelc",
      "vocab.json"}},
    {Repo::canary1bV2,
     "fp16",
     {"Preprocessor.mlmodelc", "Projection.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "vocab.json"}},
    {Repo::canary1bV2,
     "int8",
     {"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt8.mlmodelc", "DecoderInt8.mlmodelc",
      "vocab.json"}},
    {Repo::canary1bV2,
     "FP16",
     {"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt4.mlmodelc", "DecoderInt4.mlmodelc",
      "vocab.json"}},
    {Repo::styletts2, std::nullopt, styleTTS2Base},
    {Repo::styletts2, "all",
     with(styleTTS2Base,
          {"bert_fp16_t64.mlmodelc", "bert_fp16_t128.mlmodelc", "bert_fp16_t256.mlmodelc",
           "fused_diffusion_sampler_fp16_t64.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc",
           "fused_diffusion_sampler_fp16_t256.mlmodelc"})},
    {Repo::styletts2, "t64", {"bert_fp16_t64.mlmodelc", "fused_diffusion_sampler_fp16_t64.mlmodelc"}},
    {Repo::styletts2, "t128", {"bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"}},
    {Repo::styletts2, "t256", {"bert_fp16_t256.mlmodelc", "fused_diffusion_sampler_fp16_t256.mlmodelc"}},
    {Repo::styletts2, "t96", styleTTS2Base},
    {Repo::supertonic3, std::nullopt, with(supertonicShared, {"VectorEstimator.mlmodelc"})},
    {Repo::supertonic3, "q8", with(supertonicShared, {"VectorEstimator.mlmodelc"})},
    {Repo::supertonic3, "dyn-q8",
     with(supertonicShared, {"VectorEstimatorVariants/VectorEstimator_q8.mlmodelc"})},
    {Repo::supertonic3, "ane-q8",
     with(supertonicShared, {"VectorEstimatorVariants/VectorEstimator_L128_q8.mlmodelc",
                             "VectorEstimatorVariants/VectorEstimator_L256_q8.mlmodelc",
                             "VectorEstimatorVariants/VectorEstimator_L512_q8.mlmodelc"})},
    {Repo::neuTts,
     std::nullopt,
     {"LM-Prefill-T768-M2048-fp16.mlmodelc", "LM-Decode-M2048-fp16-stateful.mlmodelc",
      "NeuCodec-Decoder-fp16.mlmodelc"}},
    {Repo::luxtts,
     "ane",
     {"ane/TextEncoder.mlmodelc", "ane/FmDecoder.mlmodelc", "vocoder/Vocoder282.mlmodelc",
      "vocoder/Vocoder555.mlmodelc", "tokens.txt", "config.json"}},
    {Repo::luxtts,
     "custom",
     {"custom/TextEncoder.mlmodelc", "custom/FmDecoder.mlmodelc", "vocoder/Vocoder282.mlmodelc",
      "vocoder/Vocoder555.mlmodelc", "tokens.txt", "config.json"}},
    {Repo::murrelMicro, std::nullopt, murrelAll},
    {Repo::murrelNano, std::nullopt, murrelAll},
    {Repo::murrelNano, "micro", murrelAll},
    {Repo::chatterbox,
     std::nullopt,
     {"T3-Prefill-T256-M1024-fp16.mlmodelc", "T3-Decode-M1024-fp16-stateful.mlmodelc",
      "Flow-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"}},
    {Repo::chatterboxNano,
     std::nullopt,
     {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc",
      "FlowMean-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"}},
    {Repo::chatterboxNano,
     "extended",
     {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc",
      "FlowMean-N1000-fp16.mlmodelc", "HiFT-T2000-fp16.mlmodelc"}},
    {Repo::chatterboxNano,
     "Extended",
     {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc",
      "FlowMean-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"}},
};

// Runs each row through the public lookup. The comparison is an EXPECT, so one wrong row doesn't
// hide the results of those after it.
TEST(ModelNamesTest, RequiredNamesPerRepositoryAndVariant) {
    tamsel::testing::ScopedEnvironment environment;
    // The table's LuxTTS rows pass their variant explicitly. Clearing the variable keeps a value
    // exported in the developer's shell from having any say in the run.
    environment.unset("SONQUA_LUXTTS_VARIANT");
    for (const RequiredCase& required : requiredCases) {
        // All rows fail at the same source line, so the trace is what tells them apart. It shows
        // the repository and the variant, with "-" for none. The views are turned into strings
        // first because a string_view can't be joined with +.
        SCOPED_TRACE(std::string(required.repo.rawValue()) + " " +
                     std::string(required.variant.value_or("-")));
        EXPECT_EQ(ModelNames::getRequiredModelNames(required.repo, required.variant), required.expected);
    }
}

// Guards the table itself. It gathers the repositories that have a row without a variant, then
// asks for each known repository in that set. The check runs in one direction: two rows for one
// repository are not noticed, a repository with no row is.
TEST(ModelNamesTest, TheTableCoversEveryRepositoryWithoutAVariant) {
    std::set<std::string_view> covered;
    for (const RequiredCase& required : requiredCases) {
        // Rows with a variant don't count, so a repository tested with variants alone would still
        // be reported. LuxTTS is in that position, which is why the loop below has to leave it
        // out.
        if (!required.variant)
            covered.insert(required.repo.rawValue());
    }
    for (Repo repo : Repo::allCases()) {
        // LuxTTS depends on the environment; its own test covers it.
        if (repo != Repo::luxtts) {
            // The set holds raw values, so the lookup uses the raw value too, and the message
            // prints it to name the repository that needs a row.
            EXPECT_TRUE(covered.contains(repo.rawValue())) << repo.rawValue();
        }
    }
}

// The environment value is trimmed and compared without regard to case, unlike variants in the
// table. "  ANE \n" becomes "ane" and selects ane/TextEncoder.mlmodelc; "cpu", which is unknown,
// gives the gpu folder. The last check in the loop asks for "gpu" explicitly even while the
// variable says ane, and still gets the gpu file.
TEST(ModelNamesTest, LuxTtsVariantComesFromTheEnvironment) {
    struct Case {
        // No value means that the variable is unset, which is a different state from being set to
        // an empty string. Both have a row, and both lead to gpu.
        std::optional<std::string> value;
        std::string_view folder;
    };
    const std::vector<Case> cases{
        {std::nullopt, "gpu"}, {"ane", "ane"}, {"  ANE \n", "ane"},
        {"\tGpu", "gpu"},      {"cpu", "gpu"}, {"", "gpu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        // Created inside the loop, so every case has its own scope and starts by setting or
        // clearing the variable itself instead of relying on what the case before it did.
        tamsel::testing::ScopedEnvironment environment;
        if (c.value)
            environment.set("SONQUA_LUXTTS_VARIANT", *c.value);
        else
            environment.unset("SONQUA_LUXTTS_VARIANT");
        const std::string folder(c.folder);
        // Two of the six names move with the folder, the text encoder and the FmDecoder. The
        // vocoder bundles, tokens.txt and config.json are the same for either choice.
        EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::luxtts, std::nullopt),
                  (Names{folder + "/TextEncoder.mlmodelc", folder + "/FmDecoder.mlmodelc",
                         "vocoder/Vocoder282.mlmodelc", "vocoder/Vocoder555.mlmodelc", "tokens.txt",
                         "config.json"}));
        // A variant given by the caller is used as it is.
        EXPECT_TRUE(ModelNames::LuxTts::requiredFiles("gpu").contains("gpu/TextEncoder.mlmodelc"));
    }
}

TEST(ModelNamesTest, StyleTTS2Buckets) {
    // At this level a size without a bucket gives an empty set. The fallback to the base files,
    // seen in the "t96" row, belongs to the lookup above it, so the two results must not be
    // confused.
    EXPECT_EQ(ModelNames::StyleTTS2::bucketModels(96), Names{});
    // Eight base files plus two bucketed models (bert and the sampler) at three sizes, 64, 128 and
    // 256: 8 + 2 * 3 = 14.
    EXPECT_EQ(ModelNames::StyleTTS2::allModels().size(), 14u);
}

// Covers the name alone first, then the path, then the whole required set, since each builds on
// the one before.
TEST(ModelNamesTest, SupertonicVectorEstimatorNames) {
    using namespace ModelNames::Supertonic3;
    // The length part comes before the variant part, whatever the argument order. A part that is
    // not given drops out together with its underscore, as the next two checks show.
    EXPECT_EQ(vectorEstimatorName("q8", 256), "VectorEstimator_L256_q8");
    EXPECT_EQ(vectorEstimatorName(std::nullopt, 128), "VectorEstimator_L128");
    EXPECT_EQ(vectorEstimatorName(std::nullopt, std::nullopt), "VectorEstimator");
    // With neither variant nor length the file lies at the top level. Giving either one moves it
    // into VectorEstimatorVariants/, as "q8" alone and 512 alone do below.
    EXPECT_EQ(vectorEstimatorFile(), "VectorEstimator.mlmodelc");
    EXPECT_EQ(vectorEstimatorFile("q8"), "VectorEstimatorVariants/VectorEstimator_q8.mlmodelc");
    EXPECT_EQ(vectorEstimatorFile(std::nullopt, 512),
              "VectorEstimatorVariants/VectorEstimator_L512.mlmodelc");
    // The five shared files and the estimators for lengths 128, 256 and 512: 5 + 3 = 8.
    EXPECT_EQ(requiredFiles(std::optional<std::string_view>("ane-q8")).size(), 8u);
    // Calling without an argument must agree with the table row that has no variant.
    EXPECT_EQ(requiredFiles(),
              (Names{"TextEncoder.mlmodelc", "DurationPredictor.mlmodelc", "VectorEstimator.mlmodelc",
                     "Vocoder.mlmodelc", "tts.json", "unicode_indexer.json"}));
}

TEST(ModelNamesTest, PocketTtsPlacements) {
    using namespace ModelNames::PocketTTS;
    using sonqua::PocketTtsModelPlacement;
    using sonqua::PocketTtsPrecision;
    EXPECT_EQ(flowlmStepFile(), "flowlm_step.mlmodelc");
    // int8 selects a file called stepv2, with no precision in its name. This typed call is the way
    // to reach it: the table's pocketTts row with the variant string "int8" still expects
    // flowlm_step.mlmodelc.
    EXPECT_EQ(flowlmStepFile(PocketTtsPrecision::int8), "flowlm_stepv2.mlmodelc");
    EXPECT_EQ(requiredModels(PocketTtsPrecision::int8),
              (Names{"cond_prefill.mlmodelc", "flowlm_stepv2.mlmodelc", "flow_decoder_fused.mlmodelc",
                     "mimi_decoder.mlmodelc", "constants_bin"}));
    // For the two ane placements the precision makes no difference, so both values run through the
    // same expectations. In particular int8 must not bring the stepv2 name back.
    for (PocketTtsPrecision precision : {PocketTtsPrecision::fp16, PocketTtsPrecision::int8}) {
        EXPECT_EQ(requiredModels(precision, PocketTtsModelPlacement::ane),
                  (Names{"cond_prefill_ane.mlmodelc", "flowlm_step_ane.mlmodelc",
                         "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc", "constants_bin"}));
        // pocket_state stands in for three bundles here, the prefill, the step and the flow
        // decoder, which takes the set from five names to three.
        EXPECT_EQ(requiredModels(precision, PocketTtsModelPlacement::aneState),
                  (Names{"pocket_state.mlmodelc", "mimi_decoder.mlmodelc", "constants_bin"}));
    }
}

TEST(ModelNamesTest, ParakeetUnifiedEncoders) {
    using namespace ModelNames::ParakeetUnified;
    using sonqua::UnifiedEncoderPrecision;
    // The tag "70_13_13" must build exactly the names held in the two constants, so code that uses
    // a constant and code that builds the name reach the same file.
    EXPECT_EQ(streamingEncoderFile(UnifiedEncoderPrecision::int8, "70_13_13"), streamingEncoderInt8File);
    EXPECT_EQ(streamingEncoderFile(UnifiedEncoderPrecision::fp16, "70_13_13"), streamingEncoderFp16File);
    // Another tag is placed in the middle of the name, before the precision suffix.
    EXPECT_EQ(streamingEncoderFile(UnifiedEncoderPrecision::int8, "35_6_6"),
              "parakeet_unified_encoder_streaming_35_6_6_int8.mlmodelc");
    // int8 carries a suffix and fp16 has none. These are the same two names that the "offline" and
    // "offline-fp16" rows add to their base set.
    EXPECT_EQ(offlineEncoderFile(UnifiedEncoderPrecision::int8), "parakeet_unified_encoder_int8.mlmodelc");
    EXPECT_EQ(offlineEncoderFile(UnifiedEncoderPrecision::fp16), "parakeet_unified_encoder.mlmodelc");
}

// These lists are vectors, so their order is compared as well, unlike the sets used elsewhere in
// the tests.
TEST(ModelNamesTest, AuxiliaryFileLists) {
    EXPECT_EQ(ModelNames::Chatterbox::auxFiles(),
              (std::vector<std::string>{"tables/tables.safetensors", "tables/voice-default.safetensors",
                                        "tokenizer/grapheme_mtl_merged_expanded_v1.json"}));
    // The two tables are shared with the larger list above; the tokenizer differs, with three
    // files in place of one JSON.
    EXPECT_EQ(ModelNames::ChatterboxNano::auxFiles(),
              (std::vector<std::string>{"tables/tables.safetensors", "tables/voice-default.safetensors",
                                        "tokenizer/vocab.json", "tokenizer/merges.txt",
                                        "tokenizer/added_tokens.json"}));
}

TEST(ModelNamesTest, LSEENDStepsAndVariants) {
    using namespace ModelNames::LSEEND;
    // 0 and 6 lie just outside the accepted raw values. The value counts steps of 100 ms, so 3
    // means 300 ms.
    EXPECT_EQ(StepSize::fromRawValue(0), std::nullopt);
    EXPECT_EQ(StepSize::fromRawValue(6), std::nullopt);
    EXPECT_EQ(StepSize::fromRawValue(3), StepSize::step300ms);
    EXPECT_EQ(StepSize(StepSize::step500ms).description(), "500ms");
    EXPECT_EQ(Variant(Variant::ami).name(StepSize::step100ms), "ls_eend_ami_100ms");
    // The variant leads to its repository, although its file names shorten it to "ch".
    EXPECT_EQ(Variant(Variant::callhome).repo(), Repo::lseendCallHome);
    // The path repeats the step, once as the folder and once at the end of the name. The result is
    // a list even though it holds one bundle.
    EXPECT_EQ(bundle(Variant::dihard2, StepSize::step200ms),
              std::vector<std::string>{"200ms/ls_eend_dih2_200ms.mlmodelc"});
    EXPECT_EQ(defaultBundle(), std::vector<std::string>{"100ms/ls_eend_dih3_100ms.mlmodelc"});
}

TEST(ModelNamesTest, SortformerBundles) {
    using namespace ModelNames::Sortformer;
    EXPECT_EQ(ModelPrecision::fromRawValue("palettized"), ModelPrecision::palettized);
    // Raw values are matched with case, and an unknown one gives no value rather than a default
    // precision.
    EXPECT_EQ(ModelPrecision::fromRawValue("FP16"), std::nullopt);
    EXPECT_EQ(Variant(Variant::fastV2_1).fileName(), defaultBundle);
    // Precision changes the folder and leaves the file name alone.
    EXPECT_EQ(bundle(Variant::efficientV2_1, ModelPrecision::palettized),
              "v3/palettized/SortformerEfficient_v2.1.mlmodelc");
    EXPECT_EQ(offlineBundle(ModelPrecision::fp16), "v3/fp16/SortformerOffline_v2.1.mlmodelc");

    sonqua::SortformerConfig config = sonqua::SortformerConfig::balancedV2_1();
    config.precision = ModelPrecision::palettized;
    // Both parts of the path come from the configuration: the preset supplies the variant, and the
    // precision set above replaces the folder.
    EXPECT_EQ(bundle(config), "v3/palettized/SortformerNvidiaLow_v2.1.mlmodelc");
    config.modelVariant.reset();
    // Without a variant there is no file name to build, so the answer is empty and callers have to
    // handle that; no default bundle is put in its place.
    EXPECT_EQ(bundle(config), std::nullopt);
}

// First checks every variant against its own preset, then takes one preset apart to show which
// fields count for compatibility.
TEST(ModelNamesTest, SortformerPresetsNameTheirVariantAndCompareByGeometry) {
    using namespace ModelNames::Sortformer;
    for (Variant variant : Variant::allCases()) {
        SCOPED_TRACE(std::string(variant.name()));
        EXPECT_EQ(variant.defaultConfiguration().modelVariant, variant);
        EXPECT_TRUE(variant.isCompatible(variant.defaultConfiguration()));
    }
    // Same chunk in mel frames, FIFO and cache: compatible, whatever the variant or the split.
    sonqua::SortformerConfig config = sonqua::SortformerConfig::fastV2();
    // The configuration now claims one variant while keeping the geometry of another. The checks
    // below show that the claim is ignored.
    config.modelVariant = Variant::efficientV2_1;
    // The new split adds up to 7 + 6 = 13. The chunk is compared as a whole, so moving frames
    // between these two fields keeps the match.
    config.chunkLen = 7;
    config.chunkRightContext = 6;
    EXPECT_TRUE(Variant(Variant::fastV2_1).isCompatible(config));
    EXPECT_FALSE(Variant(Variant::balancedV2).isCompatible(config)); // FIFO 188
    EXPECT_FALSE(Variant(Variant::highContextV2).isCompatible(config));
    // Even the variant that the configuration names rejects it, because the geometry is still that
    // of fastV2.
    EXPECT_FALSE(Variant(Variant::efficientV2_1).isCompatible(config));
}

} // namespace
