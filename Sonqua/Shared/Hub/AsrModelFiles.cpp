/*
 * Maps each speech model version to its repository, file names and required model set, and uses
 * these tables to decide whether a cached copy is complete. The existence checks first turn the
 * caller's folder into the repository folder beside it, then look for each required model and
 * finally the vocabulary. The encoder precision changes the result for v3 alone. A new version has
 * to be added to the switches here and to the name table at the end.
 */
#include "Sonqua/Shared/Hub/AsrModelFiles.h"

#include <array>
#include <utility>

#include "Platform/Text/CaseMapping.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

namespace sonqua {

namespace {} // namespace

Repo AsrModelFiles::repo(AsrModelVersion version) {
    switch (version.value()) {
    case AsrModelVersion::v2:
        return Repo::parakeetV2;
    case AsrModelVersion::v3:
        return Repo::parakeetV3;
    case AsrModelVersion::redux:
        return Repo::parakeetRedux;
    case AsrModelVersion::ultra:
        return Repo::parakeetUltra;
    case AsrModelVersion::tdtCtc110m:
        return Repo::parakeetTdtCtc110m;
    case AsrModelVersion::tdtJa:
        return Repo::parakeetJa;
    }
    // Reached only by a value outside the listed cases, which is treated as v3.
    return Repo::parakeetV3;
}

AsrModelFiles::FileNames AsrModelFiles::getModelFileNames(AsrModelVersion version,
                                                          ParakeetEncoderPrecision precision) {
    namespace ASR = ModelNames::ASR;
    namespace TDTJa = ModelNames::TDTJa;
    const std::string vocabulary(ASR::vocabularyFile);
    switch (version.value()) {
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        // The fused model names an encoder it never loads: its preprocessor contains it.
        return {std::string(ASR::encoderFile), std::string(ASR::decoderFile), std::string(ASR::jointFile),
                vocabulary};
    case AsrModelVersion::v3:
        // The one case in which the encoder's name depends on the precision; the others ignore
        // that argument.
        return {std::string(precision.encoderFileName()), std::string(ASR::decoderFile),
                std::string(ASR::jointV3File), vocabulary};
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
        return {std::string(ASR::encoderFile), std::string(ASR::decoderFile), std::string(ASR::jointV3File),
                vocabulary};
    case AsrModelVersion::tdtJa:
        return {std::string(TDTJa::encoderFile), std::string(TDTJa::decoderFile),
                std::string(TDTJa::jointFile), std::string(TDTJa::vocabularyFile)};
    }
    return {};
}

std::set<std::string> AsrModelFiles::getRequiredModels(AsrModelVersion version,
                                                       ParakeetEncoderPrecision precision) {
    switch (version.value()) {
    case AsrModelVersion::v2:
        return ModelNames::ASR::requiredModels();
    case AsrModelVersion::v3:
        return ModelNames::ASR::requiredModelsV3(precision);
    case AsrModelVersion::tdtCtc110m:
        return ModelNames::ASR::requiredModelsFused();
    case AsrModelVersion::tdtJa:
        return ModelNames::TDTJa::requiredModels();
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
        // These two have no set of their own in the catalogue, so theirs is built below from the
        // file names plus the preprocessor.
        break;
    }
    const FileNames names = getModelFileNames(version, precision);
    return {std::string(preprocessorFile), names.encoder, names.decoder, names.joint};
}

const std::set<std::string>& AsrModelFiles::requiredModelNames() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::set<std::string> names = ModelNames::ASR::requiredModels();
    return names;
}

std::optional<std::string_view> AsrModelFiles::hubVariant(AsrModelVersion version,
                                                          ParakeetEncoderPrecision precision) {
    if (version != AsrModelVersion::v3) {
        return std::nullopt;
    }
    return precision.rawValue();
}

std::filesystem::path AsrModelFiles::defaultCacheDirectory(AsrModelVersion version) {
    return MLModelConfigurationUtils::defaultModelsDirectory(repo(version));
}

// Purely lexical: the disk is not consulted and symbolic links are not resolved. Both "/models/x"
// and "/models/x/" give "/models".
std::filesystem::path AsrModelFiles::modelsRoot(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    // A trailing separator leaves an empty last component, so "/models/x/" first becomes
    // "/models/x"; otherwise the final step would strip only the separator. The root "/" has no
    // relative path and is left alone.
    if (normal.has_relative_path() && !normal.has_filename()) {
        normal = normal.parent_path();
    }
    return normal.parent_path();
}

// The last component of the folder is replaced, whatever it is: "/models/anything" leads to the
// version's own folder under "/models".
std::filesystem::path AsrModelFiles::repositoryFolder(const std::filesystem::path& folder,
                                                      AsrModelVersion version) {
    return modelsRoot(folder) / repo(version).folderName();
}

bool AsrModelFiles::modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                                ParakeetEncoderPrecision precision) {
    const std::filesystem::path directory = repositoryFolder(folder, version);
    // Stops at the first missing model. The vocabulary is looked up last, under the name that
    // belongs to the version.
    for (const std::string& name : getRequiredModels(version, precision)) {
        if (!HubFiles::exists(directory / name)) {
            return false;
        }
    }
    return HubFiles::exists(directory / getModelFileNames(version, precision).vocabulary);
}

bool AsrModelFiles::modelsExist(const std::filesystem::path& folder) {
    // The fused model's folder name first: no other name is part of it, but it is tried first all the same.
    static constexpr std::array<std::pair<std::string_view, AsrModelVersion::Case>, 6> names{{
        {"parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m},
        {"parakeet-tdt-0.6b-v2", AsrModelVersion::v2},
        {"parakeet-tdt-0.6b-v3", AsrModelVersion::v3},
        {"parakeet-redux", AsrModelVersion::redux},
        {"parakeet-ultra", AsrModelVersion::ultra},
        {"parakeet-ja", AsrModelVersion::tdtJa},
    }};
    // The names in the table are lower case, so the path has to be lowered before the search.
    const std::string path = platform::lowercased(folder.string());
    AsrModelVersion version = AsrModelVersion::v3;
    for (const auto& [name, candidate] : names) {
        // A match anywhere in the path counts, including in a parent folder. The order of the
        // table decides, not the position in the path: a path containing both the v2 and the v3
        // name is taken as v2.
        if (path.find(name) != std::string::npos) {
            version = candidate;
            break;
        }
    }
    // The path is used only to pick the version; the folder actually checked is again the
    // repository folder beside the given one.
    return modelsExist(folder, version, ParakeetEncoderPrecision::int8);
}

} // namespace sonqua
