#pragma once

#include <filesystem>
#include <optional>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/PredictionOptions.h"
#include "Sonqua/ASR/Models/AsrModels.h"
#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// Putting a model version's files into the model cache, checking them, and loading a complete
// model set with the compute units chosen per model; a configuration's thread count reaches every
// model it loads. Stateless; the model hub fetches what is
// missing and repairs a cache whose models fail to load. Failures are AsrModelsError values and
// the hub's errors, unchanged.
//
// A folder given to these operations names the version's place in the cache: the hub works in
// the sibling folder named after the version's repository (usually the folder itself).
struct AsrModelsLoader {
    AsrModelsLoader() = delete;

    // CPU and Neural Engine, low-precision GPU accumulation allowed.
    static platform::ModelConfiguration defaultConfiguration();
    // CPU only when the environment has a variable "CI" (any value), else CPU and Neural Engine.
    static platform::ModelConfiguration optimizedConfiguration(bool enableFP16);
    // No output backings.
    static platform::PredictionOptions optimizedPredictionOptions();

    // Loads every model through the hub, one at a time, then the vocabulary. Without a
    // configuration defaultConfiguration() applies; the encoder may get compute units of its own.
    static AsrModels load(const std::filesystem::path& directory,
                          std::optional<platform::ModelConfiguration> configuration = std::nullopt,
                          AsrModelVersion version = AsrModelVersion::v3,
                          ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                          std::optional<platform::ComputeUnits> encoderComputeUnits = std::nullopt,
                          const DownloadProgressHandler& progressHandler = {},
                          const DownloadContext& context = {});
    // Loads from `folder` itself: no network, no cache repair, no logging.
    static AsrModels loadLocal(const std::filesystem::path& folder,
                               AsrModelVersion version = AsrModelVersion::v3,
                               std::optional<platform::ModelConfiguration> configuration = std::nullopt,
                               ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                               std::optional<platform::ComputeUnits> encoderComputeUnits = std::nullopt);
    // load() from the version's default cache folder with the int8 encoder.
    static AsrModels loadFromCache(std::optional<platform::ModelConfiguration> configuration = std::nullopt,
                                   AsrModelVersion version = AsrModelVersion::v3,
                                   std::optional<platform::ComputeUnits> encoderComputeUnits = std::nullopt,
                                   const DownloadProgressHandler& progressHandler = {},
                                   const DownloadContext& context = {});
    // load() of v3 with the int8 encoder, from `directory` or the v3 repository's default folder.
    static AsrModels
    loadWithAutoRecovery(std::optional<std::filesystem::path> directory = std::nullopt,
                         std::optional<platform::ModelConfiguration> configuration = std::nullopt,
                         std::optional<platform::ComputeUnits> encoderComputeUnits = std::nullopt,
                         const DownloadProgressHandler& progressHandler = {},
                         const DownloadContext& context = {});

    // Fetches and test-loads every model of the version and makes sure its vocabulary is there;
    // returns the folder to load from. Without force a complete folder is returned at once. With
    // force the folder the hub works in is removed first (a link there is removed, never followed).
    static std::filesystem::path
    download(std::optional<std::filesystem::path> to = std::nullopt, bool force = false,
             AsrModelVersion version = AsrModelVersion::v3,
             ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
             const DownloadProgressHandler& progressHandler = {}, const DownloadContext& context = {});
    // download() without force, then load() from the folder it returned.
    static AsrModels
    downloadAndLoad(std::optional<std::filesystem::path> to = std::nullopt,
                    std::optional<platform::ModelConfiguration> configuration = std::nullopt,
                    AsrModelVersion version = AsrModelVersion::v3,
                    ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                    std::optional<platform::ComputeUnits> encoderComputeUnits = std::nullopt,
                    const DownloadProgressHandler& progressHandler = {}, const DownloadContext& context = {});

    // Whether the version's default cache folder is complete and every model in it loads on the
    // CPU. Never throws: every failure is logged and answers false.
    static bool isModelValid(AsrModelVersion version = AsrModelVersion::v3,
                             ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);
    // Fetches the vocabulary file, at the revision the models come from, when the hub left it out.
    static void ensureVocabularyDownloaded(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                           const std::filesystem::path& targetDir,
                                           const DownloadContext& context = {});

    // The token map of a vocabulary file.
    static Vocabulary parseVocabulary(const std::filesystem::path& file);
    // The vocabulary in the repository folder beside `folder`.
    static Vocabulary loadVocabulary(const std::filesystem::path& folder, AsrModelVersion version);
};

} // namespace sonqua
