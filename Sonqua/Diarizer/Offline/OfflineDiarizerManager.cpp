/*
 * Owns the offline diarizer's configuration and its shared model set, and takes a recording
 * through preparation and then clustering. The process() overloads turn their input into a sample
 * source and go through prepare() and cluster(). prepare() validates the configuration, loads
 * models when none are installed and hands a snapshot to OfflinePreparation; cluster() takes a
 * snapshot of its own and throws instead of loading. The mutex guards the model pointer alone, so
 * it is held for a copy or a swap, not during loading or inference.
 */
#include "Sonqua/Diarizer/Offline/OfflineDiarizerManager.h"

#include <chrono>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Audio/AudioSourceFactory.h"
#include "Sonqua/Diarizer/Offline/OfflineClusteringStage.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Diarizer/Offline/OfflineElapsed.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "Sonqua/Diarizer/Offline/OfflinePreparation.h"
#include "Sonqua/Diarizer/Offline/PLDATransform.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"
#include "Sonqua/Shared/ML/ZeroCopyDiarizerFeatureProvider.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Removes the disk-backed source's temporary file however the run ends.
class TemporarySourceCleanup {
public:
    explicit TemporarySourceCleanup(const DiskBackedAudioSampleSource& source) : source_(source) {}
    // Destructors are noexcept by default, so an exception leaving cleanup() here would end the
    // program.
    ~TemporarySourceCleanup() { source_.cleanup(); }
    // A copy would call cleanup() a second time for the same source.
    TemporarySourceCleanup(const TemporarySourceCleanup&) = delete;
    TemporarySourceCleanup& operator=(const TemporarySourceCleanup&) = delete;

private:
    // Not owned: the source has to outlive this guard.
    const DiskBackedAudioSampleSource& source_;
};

} // namespace

OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config)
    : logger_("OfflineDiarizer"), config_(std::move(config)) {}

// Copies the pointer under the lock. The caller then shares ownership and can use the set without
// the mutex, even if another load replaces it meanwhile.
std::shared_ptr<const OfflineDiarizerModels> OfflineDiarizerManager::models() const {
    std::lock_guard guard(mutex_);
    return models_;
}

void OfflineDiarizerManager::initialize(OfflineDiarizerModels models) {
    install(std::move(models));
    logger_.info("Offline diarizer models initialized");
}

void OfflineDiarizerManager::install(OfflineDiarizerModels models) {
    // The new set is built before the lock is taken, which keeps the allocation out of the
    // critical section. A run still holding the old pointer keeps that set alive until it lets go.
    auto installed = std::make_shared<const OfflineDiarizerModels>(std::move(models));
    std::lock_guard guard(mutex_);
    models_ = std::move(installed);
}

void OfflineDiarizerManager::prepareModels(const std::optional<fs::path>& directory,
                                           const std::optional<platform::ModelConfiguration>& configuration,
                                           bool forceRedownload, const DownloadContext& context) {
    // The lock is not held through the load, so two callers that both find no models may both
    // load; the later install wins.
    if (!forceRedownload && models()) {
        logger_.debug("Offline diarizer models already prepared; skipping load");
        return;
    }
    // Normalised as text, without touching the disk: "cache/./models" becomes "cache/models".
    const fs::path folder =
        directory.value_or(OfflineDiarizerModels::defaultModelsDirectory()).lexically_normal();
    if (forceRedownload) {
        try {
            // A failed purge is logged and the load goes on with whatever is still on disk.
            purgeDiarizerRepo(folder);
        } catch (const std::exception& error) {
            logger_.warning(std::string("Failed to purge diarizer cache during forced reload: ") +
                            error.what());
        }
    }
    try {
        OfflineDiarizerModels loaded = OfflineDiarizerModels::load(folder, configuration, {}, context);
        // initialize() takes its argument by value, so `loaded` stays usable for the warm-up,
        // which runs on the same shared models. Other threads can already pick the set up while it
        // is being warmed.
        initialize(loaded);
        prewarmModelsIfNeeded(loaded);
        logger_.info("Offline diarizer models loaded from " + folder.string());
        return;
    } catch (const std::exception& error) {
        logger_.error(std::string("Initial offline diarizer model load failed: ") + error.what());
    }
    logger_.info("Attempting fallback download and compilation");
    try {
        purgeDiarizerRepo(folder);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Failed to remove cached diarizer repo before fallback: ") +
                        error.what());
    }
    try {
        OfflineDiarizerModels loaded = OfflineDiarizerModels::load(folder, configuration, {}, context);
        initialize(loaded);
        prewarmModelsIfNeeded(loaded);
        logger_.info(fmt::format("Fallback download + compile completed in {:.2f}s at {}",
                                 loaded.compilationDuration, folder.string()));
    } catch (const std::exception& error) {
        logger_.error(std::string("Fallback offline diarizer model load failed: ") + error.what());
        // models_ is assigned after load() has returned, which is why a failure there cannot
        // disturb the set already installed.
        throw;
    }
}

DiarizationResult OfflineDiarizerManager::process(const std::vector<float>& audio,
                                                  const ProgressCallback& progressCallback,
                                                  std::stop_token stop) {
    // The samples are in memory already, so the audio loading time passed on is 0.
    return process(std::make_shared<ArrayAudioSampleSource>(audio), 0, progressCallback, std::move(stop));
}

DiarizationResult OfflineDiarizerManager::process(std::shared_ptr<AudioSampleSource> audioSource,
                                                  double audioLoadingSeconds,
                                                  const ProgressCallback& progressCallback,
                                                  std::stop_token stop) {
    // The stop token goes to prepare() alone; cluster() has no such parameter.
    return cluster(prepare(std::move(audioSource), audioLoadingSeconds, progressCallback, std::move(stop)));
}

DiarizationResult OfflineDiarizerManager::process(const fs::path& file,
                                                  const ProgressCallback& progressCallback,
                                                  std::stop_token stop) {
    AudioSourceFactory::DiskBackedSource converted =
        AudioSourceFactory().makeDiskBackedSource(file, config_.segmentation.sampleRate);
    const auto source = std::make_shared<DiskBackedAudioSampleSource>(converted.source);
    // Declared after `source`, so it is destroyed first, while the source still exists. Both
    // stages have finished by then and no longer need the temporary file.
    const TemporarySourceCleanup cleanup(*source);
    return cluster(prepare(source, converted.loadDuration, progressCallback, std::move(stop)));
}

PreparedDiarization OfflineDiarizerManager::prepare(const std::vector<float>& audio,
                                                    const ProgressCallback& progressCallback,
                                                    std::stop_token stop) {
    return prepare(std::make_shared<ArrayAudioSampleSource>(audio), 0, progressCallback, std::move(stop));
}

PreparedDiarization OfflineDiarizerManager::prepare(std::shared_ptr<AudioSampleSource> audioSource,
                                                    double audioLoadingSeconds,
                                                    const ProgressCallback& progressCallback,
                                                    std::stop_token stop) {
    // Validation comes first so that a bad configuration fails before a possibly long model
    // download.
    config_.validate();
    auto snapshot = models();
    if (!snapshot) {
        prepareModels();
        snapshot = models();
        if (!snapshot) {
            throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
        }
    }
    return OfflinePreparation(config_, std::move(snapshot), logger_)
        .run(std::move(audioSource), audioLoadingSeconds, progressCallback, std::move(stop));
}

DiarizationResult OfflineDiarizerManager::cluster(const PreparedDiarization& prepared) const {
    const auto snapshot = models();
    if (!snapshot) {
        throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    }
    return OfflineClusteringStage(config_, *snapshot, logger_).cluster(prepared);
}

// Both steps catch std::exception themselves and log it at debug level, so a failed warm-up does
// not send prepareModels() into its fallback.
void OfflineDiarizerManager::prewarmModelsIfNeeded(const OfflineDiarizerModels& models) const {
    prewarmSegmentationModel(models);
    prewarmEmbeddingStack(models);
}

void OfflineDiarizerManager::prewarmSegmentationModel(const OfflineDiarizerModels& models) const {
    try {
        const auto began = Clock::now();
        // Clamped at 0 before the cast, since a negative count would become a huge unsigned size.
        const auto samples = static_cast<std::size_t>(std::max<std::int64_t>(0, config_.samplesPerWindow()));
        const auto input =
            ANEMemoryUtils::createAlignedArray({1, 1, samples}, platform::MultiArrayDataType::float32, true);
        // The prediction is discarded; the call is made for its side effect of running the model
        // once before real audio arrives.
        models.segmentationModel->prediction(
            ZeroCopyDiarizerFeatureProvider({{"audio", platform::FeatureValue(input)}}));
        logger_.debug(fmt::format("Segmentation model prewarmed in {:.3f}s", offlineSecondsSince(began)));
    } catch (const std::exception& error) {
        logger_.debug(std::string("Segmentation prewarm skipped: ") + error.what());
    }
}

void OfflineDiarizerManager::prewarmEmbeddingStack(const OfflineDiarizerModels& models) const {
    try {
        const auto began = Clock::now();
        const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
                                                  PLDATransform(models.pldaRhoModel, models.pldaPsi),
                                                  config_);
        // Describes the smallest possible segmentation: one chunk at offset 0 with one frame and
        // one speaker. The weight is 1 and not 0 because OfflineEmbeddingExtraction skips a
        // speaker whose weights sum to 0 before reaching the embedding model.
        SegmentationOutput silence;
        silence.logProbs = {{{0.0f}}};
        silence.speakerWeights = {{{1.0f}}};
        silence.numChunks = 1;
        silence.numFrames = 1;
        silence.numSpeakers = 1;
        silence.chunkOffsets = {0.0};
        // The single frame spans the whole window; the floor of 0.001 keeps the duration positive,
        // as it is used as a divisor.
        silence.frameDuration = std::max(config_.segmentation.windowDurationSeconds, 0.001);
        const auto samples = static_cast<std::size_t>(std::max<std::int64_t>(0, config_.samplesPerWindow()));
        extractor.extractEmbeddings(std::vector<float>(samples, 0.0f), silence);
        logger_.debug(fmt::format("Embedding stack prewarmed in {:.3f}s", offlineSecondsSince(began)));
    } catch (const std::exception& error) {
        logger_.debug(std::string("Embedding prewarm skipped: ") + error.what());
    }
}

void OfflineDiarizerManager::purgeDiarizerRepo(const fs::path& folder) {
    // The repository "speaker-diarization-coreml" lives in the folder without its "-coreml".
    const fs::path repository = folder / "speaker-diarization";
    // symlink_status looks at the link itself, so a link with a vanished target is found and
    // removed too. remove_all deletes a link, not what it points to. Errors are thrown, and
    // prepareModels() logs them and carries on.
    if (fs::exists(fs::symlink_status(repository))) {
        fs::remove_all(repository);
    }
}

} // namespace sonqua
