/*
 * Finds, fetches and reads the files behind a Nemotron3Models. loadFromHuggingFace clears a cache
 * of other weights, downloads what is absent and writes the weights marker; it then meets load in
 * loadNemotron3From, which reads the model and its side files and builds the object. The marker
 * links one run to the next: discardStaleCache keeps an existing folder only if it finds there the
 * text that loadFromHuggingFace writes.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3ModelsLoader.h"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3ExportBackend.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Diarizers.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/CompiledOrPackage.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

namespace fs = std::filesystem;
namespace names = ModelNames::Nemotron3;

namespace {

// The matrix has 1024 rows of preEncoderDims floats; with 512 columns that is 1024 × 512 × 4 =
// 2097152 bytes.
constexpr std::size_t projectionBytes = std::size_t{1024} * Nemotron3Config::preEncoderDims * sizeof(float);
// Markers are a line of text; anything longer is no marker of ours.
constexpr std::size_t maxMarkerBytes = 4096;

const AppLogger& nemotron3ModelsLogger() {
    static const AppLogger logger("Nemotron3Models");
    return logger;
}

// A path that can't be examined counts as absent, since the error_code form of exists doesn't
// throw for filesystem errors.
bool nemotron3Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// The marker's text, or nothing when it cannot be read as UTF-8 text.
std::optional<std::string> readMarker(const fs::path& file) {
    // An absent, unreadable or non-UTF-8 marker ends as nothing, which discardStaleCache treats as
    // stale.
    try {
        std::string text = platform::readFile(file, maxMarkerBytes);
        if (platform::isValidUtf8(text)) {
            return text;
        }
    } catch (const platform::FileError&) {
    }
    return std::nullopt;
}

// The file's bytes as native floats, when it holds exactly `count` of them; nothing when it cannot be
// opened. `sizeError` names a size that is not 4 × count.
std::optional<std::vector<float>> readFloats(const fs::path& file, std::size_t count,
                                             const std::function<void(std::int64_t bytes)>& sizeError) {
    platform::File opened;
    try {
        opened = platform::File::openForReading(file);
        // Anything but a regular file, such as a folder, is treated like a file that can't be
        // opened; both callers turn that into a model load error.
        if (!opened.isRegularFile()) {
            return std::nullopt;
        }
        const std::int64_t size = opened.size();
        if (size < 0 || static_cast<std::size_t>(size) / sizeof(float) != count) {
            // Both callers pass a function that throws, so reading doesn't go on after a size
            // error.
            sizeError(size);
        }
        std::vector<float> values(count);
        if (opened.readAt(values.data(), count * sizeof(float), 0) != count * sizeof(float)) {
            sizeError(size);
        }
        return values;
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

Nemotron3Models loadNemotron3From(const Nemotron3Config& config, const fs::path& modelLocation,
                                  const fs::path& sideFiles, platform::ComputeUnits computeUnits) {
    // The time covers the model and the side files, and becomes the result's compilationDuration.
    const auto start = std::chrono::steady_clock::now();
    // The Linux model set's bundle names this back end.
    Nemotron3ExportBackend::registerOnce();
    platform::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    // The helper takes a name and a folder: for a location a/X.mlmodelc it gets X and a. A null
    // result means that neither form of the model was found.
    std::shared_ptr<platform::Model> model =
        loadCompiledOrPackage(modelLocation.stem().string(), modelLocation.parent_path(), configuration);
    if (!model) {
        throw Nemotron3Error::modelLoadFailed(fmt::format("Neither {} nor its .mlpackage found at {}",
                                                          config.modelFileName,
                                                          modelLocation.parent_path().string()));
    }

    const std::string silenceFile(names::silenceEmbeddingFile);
    const std::size_t dims = Nemotron3Config::preEncoderDims;
    auto silence = readFloats(sideFiles / silenceFile, dims, [&](std::int64_t bytes) {
        throw Nemotron3Error::modelLoadFailed(
            fmt::format("{} has {} floats, expected {}", silenceFile, bytes / 4, dims));
    });
    if (!silence) {
        throw Nemotron3Error::modelLoadFailed(
            fmt::format("Missing {} in {}", silenceFile, sideFiles.string()));
    }

    std::optional<std::vector<float>> projection;
    if (config.splitGraph) {
        const auto projectionMissing = [&] {
            return Nemotron3Error::modelLoadFailed(
                fmt::format("Split-graph mode requires {} ([1024,512] fp32) in {}",
                            names::preEncodeProjectionFile, sideFiles.string()));
        };
        // An absent projection and one of the wrong size give the same error, which names the
        // expected shape.
        projection =
            readFloats(sideFiles / std::string(names::preEncodeProjectionFile),
                       projectionBytes / sizeof(float), [&](std::int64_t) { throw projectionMissing(); });
        if (!projection) {
            throw projectionMissing();
        }
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    nemotron3ModelsLogger().info(fmt::format("Loaded Nemotron 3 diarization model in {:.2f}s", seconds));
    return Nemotron3Models(config, std::move(model), *std::move(silence), std::move(projection), seconds);
}

} // namespace

fs::path Nemotron3ModelsLoader::repositoryFolder(const std::optional<fs::path>& cacheDirectory) {
    const fs::path base =
        cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    return base / Repo(Repo::nemotron3Diarization).folderName();
}

void Nemotron3ModelsLoader::discardStaleCache(const fs::path& repositoryFolder) {
    if (!nemotron3Exists(repositoryFolder)) {
        return;
    }
    const std::optional<std::string> marker =
        readMarker(repositoryFolder / std::string(names::weightsVersionFile));
    // loadFromHuggingFace writes the marker with a line end, so the text is trimmed before the
    // comparison.
    const std::string trimmed = marker ? std::string(platform::trimmingWhitespace(*marker)) : std::string();
    if (marker && trimmed == names::weightsVersion) {
        return;
    }
    nemotron3ModelsLogger().info(fmt::format("Cached Nemotron 3 models are from {}; replacing with {}.",
                                             marker ? trimmed : "an earlier release", names::weightsVersion));
    std::error_code error;
    // The whole folder goes, side files and every model variant in it included, so nothing of
    // other weights can mix with the new download.
    fs::remove_all(repositoryFolder, error);
    if (error) {
        throw platform::fileError("delete", repositoryFolder, error);
    }
}

Nemotron3Models Nemotron3ModelsLoader::loadFromHuggingFace(const Nemotron3Config& config,
                                                           const std::optional<fs::path>& cacheDirectory,
                                                           platform::ComputeUnits computeUnits,
                                                           const DownloadProgressHandler& progressHandler,
                                                           const DownloadContext& context) {
    const Repo repo = Repo::nemotron3Diarization;
    const fs::path folder = repositoryFolder(cacheDirectory);
    // The same relative path serves on the hub and under the local folder; the side files lie at
    // the folder's root.
    const std::string modelPath = std::string(config.hubSubdirectory()) + "/" + config.modelFileName;
    const fs::path modelLocation = folder / modelPath;
    // Must precede the existence checks below, or files of other weights would pass as present.
    discardStaleCache(folder);
    const DownloadConfig downloadConfig = DownloadConfig::defaultConfig();

    // The side files come first: a download into the repository folder itself starts by clearing a
    // folder of another revision, which would take a model fetched before it along.
    std::set<std::string> missing;
    missing.insert(std::string(names::silenceEmbeddingFile));
    if (config.splitGraph) {
        missing.insert(std::string(names::preEncodeProjectionFile));
    }
    // Leaves just the absent names, so side files already in the cache cause no download here.
    std::erase_if(missing, [&](const std::string& name) { return nemotron3Exists(folder / name); });
    if (!missing.empty()) {
        // The filter is true for paths outside missing. progressHandler isn't passed here, so it
        // reports on the model's download alone.
        ModelHub::download(
            repo, "", folder, downloadConfig, nullptr,
            [&missing](std::string_view path) { return !missing.contains(std::string(path)); }, std::nullopt,
            context);
    }
    // Tests for a file inside the model rather than for its folder, so a folder left without that
    // file by a broken-off download is fetched again.
    if (!nemotron3Exists(modelLocation / "coremldata.bin")) {
        nemotron3ModelsLogger().info(fmt::format("Downloading {} from {}...", modelPath, repo.rawValue()));
        ModelHub::download(repo, modelPath, folder, downloadConfig, progressHandler, nullptr, std::nullopt,
                           context);
    }
    // Reached only if no download threw: in a new folder a failed download leaves no marker, so
    // the next call discards what arrived and starts afresh.
    try {
        platform::writeFileAtomically(folder / std::string(names::weightsVersionFile),
                                      std::string(names::weightsVersion) + "\n");
    } catch (const platform::Error&) {
        // The next load then finds the cache stale and fetches it again.
    }
    return loadNemotron3From(config, modelLocation, folder, computeUnits);
}

Nemotron3Models Nemotron3ModelsLoader::load(const Nemotron3Config& config, const fs::path& directory,
                                            platform::ComputeUnits computeUnits) {
    // Takes the model and the side files from one folder and doesn't look at the marker.
    return loadNemotron3From(config, directory / config.modelFileName, directory, computeUnits);
}

} // namespace sonqua
