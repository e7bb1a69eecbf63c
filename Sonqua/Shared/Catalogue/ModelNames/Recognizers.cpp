/*
 * Lists the files each speech recognizer family needs, built from the family's constants. Where a
 * family comes in several precisions, the precision or variant picks the encoder, and for Canary
 * the decoder as well, while the other files stay the same. The results are sets of owned strings,
 * so they do not depend on the views they were made from.
 */
#include "Sonqua/Shared/Catalogue/ModelNames/Recognizers.h"

#include <fmt/format.h>

#include "Sonqua/Shared/Catalogue/ModelNames/NameSet.h"

namespace sonqua::ModelNames {

// The repository does not affect the answer: one vocabulary name serves them all.
std::string_view ASR::vocabulary(Repo) {
    return vocabularyFile;
}

std::set<std::string> ASR::requiredModels() {
    return nameSet({preprocessorFile, encoderFile, decoderFile, jointFile});
}

std::set<std::string> ASR::requiredModelsFused() {
    // Unlike the plain set, this one asks for no separate encoder file.
    return nameSet({preprocessorFile, decoderFile, jointFile});
}

std::set<std::string> ASR::requiredModelsV3(ParakeetEncoderPrecision precision) {
    // Differs from requiredModels() in two files: the encoder's name follows the precision, and
    // the joint is the v3 one.
    return nameSet({preprocessorFile, precision.encoderFileName(), decoderFile, jointV3File});
}

std::set<std::string> CTC::requiredModels() {
    return nameSet({melSpectrogramPath, audioEncoderPath});
}

std::set<std::string> TDTJa::requiredModels() {
    return nameSet({preprocessorFile, encoderFile, decoderFile, jointFile});
}

std::set<std::string> SenseVoice::requiredModels() {
    return nameSet({preprocessorFile, encoderFile});
}

std::set<std::string> SenseVoice::requiredModels(std::optional<std::string_view> precision) {
    if (precision == "int8") {
        return nameSet({preprocessorFile, encoderInt8File});
    }
    if (precision == "fp32") {
        return nameSet({preprocessorFile, encoderFp32File});
    }
    // No precision, or one other than "int8" and "fp32", gets the default encoder.
    return requiredModels();
}

std::set<std::string> ParaformerZh::requiredModels() {
    // Both the plain and the int8 encoder and decoder are required, since no precision is passed
    // in to choose between them.
    return nameSet(
        {preprocessorFile, encoderFile, encoderInt8File, cifAlphasFile, decoderFile, decoderInt8File});
}

std::set<std::string> Canary::requiredModels(CanaryPrecision precision) {
    // The int4 names are set beforehand, so that case only breaks and the views are valid on every
    // path.
    std::string_view encoderName = encoderInt4;
    std::string_view decoderName = decoderInt4;
    switch (precision.value()) {
    case CanaryPrecision::int4:
        break;
    case CanaryPrecision::fp16:
        encoderName = encoder;
        decoderName = decoder;
        break;
    case CanaryPrecision::int8:
        encoderName = encoderInt8;
        decoderName = decoderInt8;
        break;
    }
    // The formatted names are temporaries that last until the end of this statement. nameSet
    // copies them into strings before then, so no view is left dangling.
    return nameSet({preprocessorFile, projectionFile, fmt::format("{}.mlmodelc", encoderName),
                    fmt::format("{}.mlmodelc", decoderName), vocabularyFile});
}

std::set<std::string> ParakeetEOU::requiredModels() {
    return nameSet({encoderFile, decoderFile, jointFile, vocab});
}

std::set<std::string> NemotronStreaming::requiredModels() {
    return nameSet(
        {preprocessorFile, encoderInt8File, decoderFile, jointFile, decoderJointFile, tokenizer, metadata});
}

std::string ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision precision,
                                                  std::string_view contextSuffix) {
    const std::string_view precisionSuffix = precision == UnifiedEncoderPrecision::int8 ? "_int8" : "";
    // The precision suffix follows the context suffix: "ctx" with int8 gives
    // "parakeet_unified_encoder_streaming_ctx_int8.mlmodelc", and any other precision adds
    // nothing.
    return fmt::format("parakeet_unified_encoder_streaming_{}{}.mlmodelc", contextSuffix, precisionSuffix);
}

std::string_view ParakeetUnified::offlineEncoderFile(UnifiedEncoderPrecision precision) {
    return precision == UnifiedEncoderPrecision::int8 ? offlineEncoderInt8File : offlineEncoderFp16File;
}

std::set<std::string> ParakeetUnified::requiredModels(std::optional<std::string_view> variant) {
    std::set<std::string> names = nameSet({decoderFile, jointDecisionFile, vocab, metadata});
    // Only the start and the end of the variant count: "offline-fp16" picks the fp16 encoder and
    // "offline" alone the int8 one. Any other variant, or none, leaves the set without an encoder,
    // because a streaming encoder's name also needs a context suffix, which this function is not
    // given.
    if (variant && variant->starts_with("offline")) {
        names.emplace(variant->ends_with("fp16") ? offlineEncoderFp16File : offlineEncoderInt8File);
    }
    return names;
}

std::set<std::string> CohereTranscribe::requiredModels() {
    return nameSet({encoderCompiledFile, decoderCacheExternalV2CompiledFile, vocab});
}

std::set<std::string> CohereTranscribe::requiredModelsLegacy() {
    // Differs from requiredModels() only in the decoder file.
    return nameSet({encoderCompiledFile, decoderCacheExternalCompiledFile, vocab});
}

std::set<std::string> QuessaForms::requiredModels() {
    return nameSet({modelFile});
}

} // namespace sonqua::ModelNames
