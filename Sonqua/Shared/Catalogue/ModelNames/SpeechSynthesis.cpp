/*
 * Turns choices such as precision, placement, variant or output capacity into the file names a
 * text-to-speech engine needs. Many functions pass a fixed list to nameSet; the others format
 * names or merge smaller sets, so a shared list is kept in one place. Nothing is stored between
 * calls. Only the LuxTts functions consult the environment, and requiredFiles does so just when
 * its caller gives no variant. Unknown choices raise no error here: an unlisted StyleTTS2 bucket
 * gives an empty set, an unknown Supertonic3 variant the default estimator.
 */
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Sonqua/Shared/Catalogue/ModelNames/NameSet.h"
#include "Sonqua/Shared/MurrelConstants.h"

namespace sonqua::ModelNames {

namespace {

// White space and line breaks of any script removed from both ends.
std::string trimmed(std::string_view text) {
    // Testing whole code points rather than bytes lets a space that takes several UTF-8 bytes,
    // such as U+3000, be recognized and removed as one unit.
    const std::vector<char32_t> codePoints = platform::codePoints(text);
    auto first = codePoints.begin();
    auto last = codePoints.end();
    while (first != last && platform::isWhitespace(*first)) {
        ++first;
    }
    // For text that is all white space the first loop has already reached the end, so this check
    // stops at once, keeps `last - 1` in range and leaves an empty result.
    while (last != first && platform::isWhitespace(*(last - 1))) {
        --last;
    }
    std::string result;
    for (auto at = first; at != last; ++at) {
        platform::appendUtf8(result, *at);
    }
    return result;
}

} // namespace

std::string_view PocketTTS::flowlmStepFile(PocketTtsPrecision precision) {
    return precision == PocketTtsPrecision::int8 ? flowlmStepV2File : "flowlm_step.mlmodelc";
}

std::set<std::string> PocketTTS::requiredModels(PocketTtsPrecision precision,
                                                PocketTtsModelPlacement placement) {
    switch (placement.value()) {
    case PocketTtsModelPlacement::gpu:
        return nameSet({condPrefillFile, flowlmStepFile(precision), flowDecoderFusedFile, mimiDecoderFile,
                        constantsBinDir});
    case PocketTtsModelPlacement::ane:
        return nameSet(
            {condPrefillAneFile, flowlmStepAneFile, flowDecoderFusedFile, mimiDecoderFile, constantsBinDir});
    case PocketTtsModelPlacement::aneState:
        // The stateful bundle stands where the other placements list prefill, step and flow
        // decoder. The Mimi decoder and the constants folder belong to all three placements.
        return nameSet({pocketStateFile, mimiDecoderFile, constantsBinDir});
    }
    // Reached only when the placement matches no case above.
    return {};
}

std::set<std::string> PocketTTS::requiredModels(PocketTtsPrecision precision) {
    return requiredModels(precision, PocketTtsModelPlacement::gpu);
}

std::set<std::string> PocketTTS::requiredModels() {
    return requiredModels(PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
}

std::set<std::string> StyleTTS2::requiredModels() {
    return nameSet({textEncoderFile, bertFile, refEncoderFile, fusedDiffusionSamplerFile,
                    durationPredictorFile, fusedF0nHarSourceFile, decoderPreFile, decoderUpsampleFile});
}

std::set<std::string> StyleTTS2::allModels() {
    std::set<std::string> names = requiredModels();
    // These sizes must match the cases in bucketModels: a size added only here would contribute an
    // empty set. With the present ones the result has 8 + 3 × 2 = 14 names.
    for (int bucket : {64, 128, 256}) {
        names.merge(bucketModels(bucket));
    }
    return names;
}

std::set<std::string> StyleTTS2::bucketModels(int forT) {
    switch (forT) {
    case 64:
        return nameSet({bertT64File, fusedDiffusionSamplerT64File});
    case 128:
        return nameSet({bertT128File, fusedDiffusionSamplerT128File});
    case 256:
        return nameSet({bertT256File, fusedDiffusionSamplerT256File});
    default:
        return {};
    }
}

std::string Supertonic3::vectorEstimatorName(std::optional<std::string_view> precisionSuffix,
                                             std::optional<int> bucket) {
    std::string name(vectorEstimator);
    // The bucket goes before the suffix: bucket 256 with "int8" gives "VectorEstimator_L256_int8".
    if (bucket) {
        name += fmt::format("_L{}", *bucket);
    }
    if (precisionSuffix) {
        name += fmt::format("_{}", *precisionSuffix);
    }
    return name;
}

std::string Supertonic3::vectorEstimatorFile(std::optional<std::string_view> precisionSuffix,
                                             std::optional<int> bucket) {
    const std::string file = vectorEstimatorName(precisionSuffix, bucket) + ".mlmodelc";
    // Presence decides, not content: a suffix that is given but empty still leads to the variants
    // folder. "int8" without a bucket gives
    // "VectorEstimatorVariants/VectorEstimator_int8.mlmodelc".
    if (!precisionSuffix && !bucket) {
        return file;
    }
    return fmt::format("{}/{}", variantsSubdir, file);
}

std::set<std::string> Supertonic3::requiredModels() {
    return nameSet({textEncoderFile, durationPredictorFile, vectorEstimatorFile(), vocoderFile});
}

std::set<std::string> Supertonic3::requiredFiles() {
    std::set<std::string> names = requiredModels();
    names.merge(companionFiles());
    return names;
}

std::set<std::string> Supertonic3::sharedModelFiles() {
    // Leaves out the vector estimator, the one bundle that depends on the variant, so that
    // requiredFiles can add the matching one.
    return nameSet({textEncoderFile, durationPredictorFile, vocoderFile});
}

std::set<std::string> Supertonic3::companionFiles() {
    return nameSet({configFile, unicodeIndexerFile});
}

std::set<std::string> Supertonic3::requiredFiles(std::optional<std::string_view> veVariant) {
    std::set<std::string> names = sharedModelFiles();
    names.merge(companionFiles());
    constexpr std::string_view dynamicPrefix = "dyn-";
    constexpr std::string_view anePrefix = "ane-";
    // The prefix match is case-sensitive, and the rest of the string becomes the suffix unchecked:
    // "dyn-int8" passes on "int8".
    if (veVariant && veVariant->starts_with(dynamicPrefix)) {
        names.insert(vectorEstimatorFile(veVariant->substr(dynamicPrefix.size()), std::nullopt));
    } else if (veVariant && veVariant->starts_with(anePrefix)) {
        // "ane-int8" adds the L128, L256 and L512 bundles, which makes 3 shared + 2 companion + 3
        // estimator files, eight names in all.
        for (int bucket : aneBuckets) {
            names.insert(vectorEstimatorFile(veVariant->substr(anePrefix.size()), bucket));
        }
    } else {
        // An absent variant and one with an unknown prefix both end here, with the same six names
        // as requiredFiles() without an argument.
        names.insert(vectorEstimatorFile());
    }
    return names;
}

std::string Murrel::synthesizerFile(int frames) {
    return fmt::format("synthesizer_f{}.mlmodelc", frames);
}

std::set<std::string> Murrel::requiredModels() {
    std::set<std::string> names = nameSet({encoderFile});
    // The buckets come from MurrelConstants, so a change to that list changes the required set
    // without an edit here.
    for (int frames : MurrelConstants::frameBuckets) {
        names.insert(synthesizerFile(frames));
    }
    return names;
}

std::string LuxTts::textEncoderFile(std::string_view variant) {
    return fmt::format("{}/TextEncoder.mlmodelc", variant);
}

std::string LuxTts::fmDecoderFile(std::string_view variant) {
    return fmt::format("{}/FmDecoder.mlmodelc", variant);
}

std::optional<std::string> LuxTts::variantOverride() {
    const auto value = platform::Environment::get("SONQUA_LUXTTS_VARIANT");
    if (!value) {
        return std::nullopt;
    }
    // Trimming and lower-casing must come before the exact comparison below; " GPU " then counts
    // as "gpu".
    std::string variant = platform::lowercased(trimmed(*value));
    if (variant == gpuVariant || variant == aneVariant) {
        return variant;
    }
    return std::nullopt;
}

std::string LuxTts::defaultVariant() {
    return variantOverride().value_or(std::string(gpuVariant));
}

std::set<std::string> LuxTts::requiredFiles(std::optional<std::string_view> variant) {
    // A given variant bypasses the environment. The choice serves as a folder name: "ane" gives
    // "ane/TextEncoder.mlmodelc" and "ane/FmDecoder.mlmodelc", while the vocoders, tokens and
    // configuration are the same for every variant.
    const std::string chosen = variant ? std::string(*variant) : defaultVariant();
    return nameSet({textEncoderFile(chosen), fmDecoderFile(chosen), vocoder282File, vocoder555File,
                    tokensFile, configFile});
}

std::set<std::string> MultilingualG2P::requiredModels() {
    return nameSet({encoderFile, decoderFile});
}

std::set<std::string> G2P::requiredModels() {
    // The vocabulary is part of this set, whereas the multilingual one has only its encoder and
    // decoder.
    return nameSet({encoderFile, decoderFile, vocabularyFile});
}

std::set<std::string> KokoroAne::requiredCoreMLModels() {
    // The default, Chinese and Japanese sets all start from these stages, so a changed stage name
    // reaches all three.
    return nameSet({albert, postAlbert, alignment, prosody, noise, vocoder, tail});
}

std::set<std::string> KokoroAne::requiredModels() {
    std::set<std::string> names = requiredCoreMLModels();
    names.merge(nameSet({vocab, defaultVoiceFile}));
    return names;
}

std::set<std::string> KokoroAne::requiredSingleGraphModels() {
    // Does not build on requiredCoreMLModels, since the one graph replaces the stages; three names
    // instead of the nine in requiredModels.
    return nameSet({singleGraph, vocab, defaultVoiceFile});
}

std::set<std::string> KokoroAne::requiredModelsZh() {
    std::set<std::string> names = requiredCoreMLModels();
    // Chinese alone adds a third entry, the g2pw bundle, for ten names; the Japanese set differs
    // from the default one only in its voice file.
    names.merge(nameSet({vocab, defaultVoiceFileZh, g2pwModelZh}));
    return names;
}

std::set<std::string> KokoroAne::requiredModelsJa() {
    std::set<std::string> names = requiredCoreMLModels();
    names.merge(nameSet({vocab, defaultVoiceFileJa}));
    return names;
}

std::set<std::string> NeuTts::requiredModels() {
    return nameSet({prefillFile, decodeFile, codecFile});
}

std::set<std::string> Chatterbox::requiredModels() {
    return nameSet({prefillFile, decodeFile, flowFile, vocoderFile});
}

std::vector<std::string> Chatterbox::auxFiles() {
    return {std::string(tablesFile), std::string(defaultVoiceFile), std::string(tokenizerFile)};
}

std::set<std::string> ChatterboxNano::requiredModels() {
    return requiredModels(ChatterboxNanoOutputCapacity::standard);
}

std::set<std::string> ChatterboxNano::requiredModels(ChatterboxNanoOutputCapacity capacity) {
    // Flow and vocoder change as a pair, N1000 with T2000 here against N500 with T1000 below;
    // prefill and decode are common to both capacities.
    if (capacity == ChatterboxNanoOutputCapacity::extended) {
        return nameSet({prefillFile, decodeFile, flowFileExtended, vocoderFileExtended});
    }
    return nameSet({prefillFile, decodeFile, flowFile, vocoderFile});
}

std::vector<std::string> ChatterboxNano::auxFiles() {
    // The vector keeps this order; a set would sort "tokenizer/added_tokens.json" ahead of
    // "tokenizer/vocab.json".
    return {std::string(tablesFile), std::string(defaultVoiceFile), std::string(vocabFile),
            std::string(mergesFile), std::string(addedTokensFile)};
}

} // namespace sonqua::ModelNames
