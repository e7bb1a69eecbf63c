#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// Which repository, files and hub variant each model version consists of, and where its files
// live in the model cache. Every version also has the front end "Preprocessor.mlmodelc".
struct AsrModelFiles {
    AsrModelFiles() = delete;

    struct FileNames {
        std::string encoder;
        std::string decoder;
        std::string joint;
        std::string vocabulary;

        friend bool operator==(const FileNames&, const FileNames&) = default;
    };

    static constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
    static constexpr std::string_view ctcHeadFile = "CtcHead.mlmodelc";

    static Repo repo(AsrModelVersion version);
    // The precision matters for v3 only.
    static FileNames getModelFileNames(AsrModelVersion version, ParakeetEncoderPrecision precision);
    // The compiled models a complete set needs; the vocabulary is checked on its own.
    static std::set<std::string> getRequiredModels(AsrModelVersion version,
                                                   ParakeetEncoderPrecision precision);
    // The hub's ASR required set, the set of v2.
    static const std::set<std::string>& requiredModelNames();
    // Passed with every v3 fetch; none for the other versions.
    static std::optional<std::string_view> hubVariant(AsrModelVersion version,
                                                      ParakeetEncoderPrecision precision);

    // Application Support/Sonqua/Models/<repository folder>.
    static std::filesystem::path defaultCacheDirectory(AsrModelVersion version);
    // The folder the hub works in for a folder given by a caller: the sibling named after the
    // version's repository. A trailing separator does not count as a path component.
    static std::filesystem::path repositoryFolder(const std::filesystem::path& folder,
                                                  AsrModelVersion version);
    // The models root for a folder given by a caller: the folder's parent.
    static std::filesystem::path modelsRoot(const std::filesystem::path& folder);

    // Whether the repository folder beside `folder` holds every required model and the vocabulary.
    // Only existence is checked.
    static bool modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                            ParakeetEncoderPrecision precision);
    // The version named by the first repository folder name in the path (case-insensitive), else v3;
    // with the int8 encoder.
    static bool modelsExist(const std::filesystem::path& folder);
};

} // namespace sonqua
