#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Models/ParakeetLanguageModelDescription.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// The loaded models of a per-language set. Copies share the models.
struct ParakeetLanguageModelSet {
    std::shared_ptr<platform::Model> preprocessor;
    // Of the chosen precision.
    std::shared_ptr<platform::Model> encoder;
    std::shared_ptr<platform::Model> decoder;
    // Null when the description has no joint model.
    std::shared_ptr<platform::Model> joint;
    platform::ModelConfiguration configuration;
    Vocabulary vocabulary;
    std::int64_t blankId = 0;

    ParakeetLanguageModelSet(std::shared_ptr<platform::Model> preprocessorModel,
                             std::shared_ptr<platform::Model> encoderModel,
                             std::shared_ptr<platform::Model> decoderModel,
                             std::shared_ptr<platform::Model> jointModel,
                             platform::ModelConfiguration modelConfiguration, Vocabulary pieces,
                             std::int64_t blank)
        : preprocessor(std::move(preprocessorModel)), encoder(std::move(encoderModel)),
          decoder(std::move(decoderModel)), joint(std::move(jointModel)), configuration(modelConfiguration),
          vocabulary(std::move(pieces)), blankId(blank) {}
};

// Download, completeness check and loading of a per-language set for any description; the set's
// folder is named after its repository, and its parent, the models root, goes to the model hub,
// which repairs a cache whose models fail to load. Failures are the hub's errors, AsrModelsError
// and file errors.
struct ParakeetLanguageModelLoader {
    ParakeetLanguageModelLoader() = delete;

    // CPU and Neural Engine, low-precision GPU accumulation allowed.
    static platform::ModelConfiguration defaultConfiguration();
    static std::filesystem::path defaultCacheDirectory(const ParakeetLanguageModelDescription& description);
    // Plain existence of every file the set needs; either encoder will do when the set has two.
    static bool modelsExist(const ParakeetLanguageModelDescription& description,
                            const std::filesystem::path& folder);
    // Fetches and test-loads the set; returns its folder. With force the folder the hub works in is
    // removed first (a link there is removed, never followed); without force a complete folder is
    // returned at once.
    static std::filesystem::path download(const ParakeetLanguageModelDescription& description,
                                          std::optional<std::filesystem::path> to, bool useInt8Encoder,
                                          bool downloadBothEncoders, bool force,
                                          const DownloadProgressHandler& progressHandler,
                                          const DownloadContext& context);
    static ParakeetLanguageModelSet load(const ParakeetLanguageModelDescription& description,
                                         const std::filesystem::path& from, bool useInt8Encoder,
                                         std::optional<platform::ModelConfiguration> configuration,
                                         const DownloadProgressHandler& progressHandler,
                                         const DownloadContext& context);
    // The folder's vocabulary file as a token map.
    static Vocabulary loadVocabulary(const ParakeetLanguageModelDescription& description,
                                     const std::filesystem::path& folder);
};

} // namespace sonqua
