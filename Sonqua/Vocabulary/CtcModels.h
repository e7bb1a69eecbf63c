#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Vocabulary/CtcModelVariant.h"

namespace sonqua {

class AppLogger;

// A loaded pair of CTC keyword models (a mel front end and an audio encoder with its CTC head)
// with the token vocabulary of their folder. Copies share the models.
//
// A variant folder is expected to end in the variant's cache folder name: the hub is handed its
// parent and fills the sibling named after the repository, while the presence check and the
// vocabulary look in the folder itself.
struct CtcModels {
    // "MelSpectrogram.mlmodelc".
    std::shared_ptr<platform::Model> melSpectrogram;
    // "AudioEncoder.mlmodelc".
    std::shared_ptr<platform::Model> encoder;
    // What the loader built; kept for callers.
    platform::ModelConfiguration configuration;
    // Token id to token text, the ordinary tokens only: the blank is the class after the last.
    std::map<int, std::string> vocabulary;
    CtcModelVariant variant;

    // Application Support/Sonqua/Models/<the variant's cache folder>. Creates nothing.
    static std::filesystem::path defaultCacheDirectory(CtcModelVariant variant);
    // Whether both model folders and "vocab.json" exist in `directory`; only existence counts.
    static bool modelsExist(const std::filesystem::path& directory);
    // CPU and Neural Engine, low-precision GPU accumulation allowed.
    static platform::ModelConfiguration defaultConfiguration();

    // Both models through the model hub, which downloads what is missing and repairs a cache whose
    // models fail to load; then the vocabulary. The hub's errors pass through unchanged.
    static CtcModels load(const std::filesystem::path& directory, CtcModelVariant variant,
                          const DownloadContext& context = {});
    // Both models from the folder itself, without the hub; a model that fails to load is compiled
    // once and loaded from the compiled copy. Throws AsrModelsError::modelNotFound for a missing
    // model or vocabulary.
    static CtcModels loadDirect(const std::filesystem::path& directory, CtcModelVariant variant);
    // Makes the variant's files present and returns the variant folder (`to`, or the default one).
    // Without force a complete folder is returned at once; with force the folder the hub fills is
    // removed first (a link there is removed, never followed) and both models are fetched again.
    static std::filesystem::path download(std::optional<std::filesystem::path> to, CtcModelVariant variant,
                                          bool force, const DownloadContext& context = {});
    // download() without force, then load() from the folder it returned.
    static CtcModels downloadAndLoad(std::optional<std::filesystem::path> to, CtcModelVariant variant,
                                     const DownloadContext& context = {});

    // "vocab.json" of `directory`: each key a decimal id (other keys are skipped), each value the
    // token's text. A document that is not an object of strings gives an empty vocabulary.
    // Throws AsrModelsError::modelNotFound when the file is missing, platform::FileError when it
    // cannot be read and nlohmann::json::exception when it is not JSON.
    static std::map<int, std::string> loadVocabulary(const std::filesystem::path& directory);

    static const AppLogger& logger();
};

} // namespace sonqua
