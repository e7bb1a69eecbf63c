/*
 * Maps a repository and an optional variant to the set of file names it needs. One switch hands
 * most repositories to their family's own function, and the variant is read only where a family
 * offers a choice. How an unknown variant is treated differs by case: some fall back to a default
 * set, while others take the text as a bundle name without checking it.
 */
#include "Sonqua/Shared/Catalogue/ModelNames.h"

#include "Sonqua/Shared/Catalogue/ModelNames/NameSet.h"

namespace sonqua::ModelNames {

namespace {

// Repositories whose variant is the one bundle name wanted; without one, the whole family.
std::set<std::string> namedBundleOr(std::optional<std::string_view> variant, std::set<std::string> family) {
    // The variant replaces the family's set rather than adding to it, and it is not compared with
    // the known names, so a misspelt one comes back as a required file.
    if (variant) {
        return nameSet({*variant});
    }
    return family;
}

std::set<std::string> styleTTS2Models(std::optional<std::string_view> variant) {
    // An empty optional equals no string, so a missing variant fails all four tests and ends at
    // the default set, as an unknown one does.
    if (variant == "all") {
        return StyleTTS2::allModels();
    }
    if (variant == "t64") {
        return StyleTTS2::bucketModels(64);
    }
    if (variant == "t128") {
        return StyleTTS2::bucketModels(128);
    }
    if (variant == "t256") {
        return StyleTTS2::bucketModels(256);
    }
    return StyleTTS2::requiredModels();
}

} // namespace

std::set<std::string> getRequiredModelNames(Repo repo, std::optional<std::string_view> variant) {
    switch (repo.value()) {
    case Repo::quessaForms:
        return QuessaForms::requiredModels();
    case Repo::vad:
        return VAD::requiredModels();
    case Repo::parakeetV3: {
        // A missing variant and one that fromRawValue does not know both end as nullopt, and so as
        // int8. The braces are needed: without them the later labels would jump past the
        // initialisation of `precision`, which does not compile.
        const auto precision = variant ? ParakeetEncoderPrecision::fromRawValue(*variant) : std::nullopt;
        return ASR::requiredModelsV3(precision.value_or(ParakeetEncoderPrecision::int8));
    }
    case Repo::parakeetRedux:
    case Repo::parakeetUltra:
        // These two use the v3 joint file with the fixed encoder name, whatever variant is passed.
        return nameSet({ASR::preprocessorFile, ASR::encoderFile, ASR::decoderFile, ASR::jointV3File});
    case Repo::parakeetV2:
        return ASR::requiredModels();
    case Repo::parakeetCtc110m:
    case Repo::parakeetCtc06b:
        return CTC::requiredModels();
    case Repo::senseVoiceSmall:
        return SenseVoice::requiredModels(variant);
    case Repo::campPlus:
        return CampPlus::requiredModels();
    case Repo::fsmnVad:
        return FsmnVad::requiredModels();
    case Repo::paraformerLargeZh:
        return ParaformerZh::requiredModels();
    case Repo::parakeetJa:
        return TDTJa::requiredModels();
    case Repo::parakeetEou160:
    case Repo::parakeetEou320:
    case Repo::parakeetEou1280:
        return ParakeetEOU::requiredModels();
    case Repo::nemotronStreaming2240:
    case Repo::nemotronStreaming1120:
    case Repo::nemotronStreaming560:
        return NemotronStreaming::requiredModels();
    case Repo::parakeetUnified:
        return ParakeetUnified::requiredModels(variant);
    case Repo::nemotronMultilingual: {
        using namespace NemotronMultilingualStreaming;
        // The using directive stays inside this case's braces, because other families have
        // constants of the same names. All seven files are required together and the variant is
        // not read.
        return nameSet({preprocessorFile, encoderFile, decoderFile, jointFile, "decoder_joint.mlmodelc",
                        "decoder_joint_noencproj.mlmodelc", "joint_noencproj_batched.mlmodelc"});
    }
    case Repo::diarizer:
        // Only the exact text "offline" selects the offline pipeline; any other variant, or none,
        // gives the plain diarizer's two files.
        return variant == "offline" ? OfflineDiarizer::requiredModels() : Diarizer::requiredModels();
    case Repo::kokoro:
        return G2P::requiredModels();
    case Repo::kokoroAne:
        return KokoroAne::requiredModels();
    case Repo::kokoroAneZh:
        return KokoroAne::requiredModelsZh();
    case Repo::kokoroAneJa:
        return KokoroAne::requiredModelsJa();
    case Repo::sortformer:
        return namedBundleOr(variant, Sortformer::requiredModels());
    case Repo::nemotron3Diarization:
        // Given a bundle name, the set holds that bundle alone, without the family's two asset
        // files.
        return namedBundleOr(variant, Nemotron3::requiredAssets());
    case Repo::lseendAmi:
    case Repo::lseendCallHome:
    case Repo::lseendDihard2:
    case Repo::lseendDihard3:
        // The variant names a bundle without its extension.
        if (variant) {
            // The variant must carry the step folder but no extension: "100ms/ls_eend_ami_100ms"
            // becomes "100ms/ls_eend_ami_100ms.mlmodelc", the form Variant::fileName gives. One
            // that already had the extension would get it twice.
            return {std::string(*variant) + ".mlmodelc"};
        }
        return LSEEND::requiredModels();
    case Repo::pocketTts:
        return PocketTTS::requiredModels();
    case Repo::multilingualG2p:
        return MultilingualG2P::requiredModels();
    case Repo::parakeetTdtCtc110m:
        return ASR::requiredModelsFused();
    case Repo::cohereTranscribeCoreml:
        return CohereTranscribe::requiredModels();
    case Repo::canary1bV2: {
        // Works like the parakeetV3 case, but falls back to int4.
        const auto precision = variant ? CanaryPrecision::fromRawValue(*variant) : std::nullopt;
        return Canary::requiredModels(precision.value_or(CanaryPrecision::int4));
    }
    case Repo::styletts2:
        return styleTTS2Models(variant);
    case Repo::supertonic3:
        return Supertonic3::requiredFiles(variant);
    case Repo::neuTts:
        return NeuTts::requiredModels();
    case Repo::luxtts:
        return LuxTts::requiredFiles(variant);
    case Repo::murrelMicro:
    case Repo::murrelNano:
        return Murrel::requiredModels();
    case Repo::chatterbox:
        return Chatterbox::requiredModels();
    case Repo::chatterboxNano:
        return ChatterboxNano::requiredModels(variant == "extended" ? ChatterboxNanoOutputCapacity::extended
                                                                    : ChatterboxNanoOutputCapacity::standard);
    }
    // Reached for a repository without a case above: the set is empty, so no file name is
    // demanded.
    return {};
}

} // namespace sonqua::ModelNames
