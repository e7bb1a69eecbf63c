#include "Core/Transcription/Diarizer/Diarizer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechFailureCause.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/ML/ModelManifest.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Diarizer.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Diarizers.h"
#include "Sonqua/Shared/Catalogue/ModelSet.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Repo.h"

namespace tamsel {

namespace fs = std::filesystem;
using sonqua::Nemotron3Config;

namespace {

// What segments of the diarizer's probabilities count as turns: 8 slots, strictly above one half, runs
// of at least 0.2 s (in single precision that keeps runs of 21 frames of 10 ms or more).
constexpr int turnSpeakers = 8;
constexpr float turnThreshold = 0.5f;
constexpr float turnFrameSeconds = 0.01f;
constexpr float turnMinDuration = 0.2f;

// The files of a complete model folder, the description the model loads from among them: a download cut
// short can leave every other file in place, and a folder without it would never load.
constexpr std::array<std::string_view, 5> modelFolderFiles{
    platform::ModelManifest::markerFileName, platform::ModelManifest::descriptionFileName, "model.mil",
    "analytics/coremldata.bin", "weights/weight.bin"};

bool diarizerFileExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// The revision marker's text, or nothing when it cannot be read as UTF-8 text.
std::optional<std::string> readRevisionMarker(const fs::path& file) {
    try {
        std::string text = platform::readFile(file, 4096);
        if (platform::isValidUtf8(text)) {
            return std::string(platform::trimmingWhitespace(text));
        }
    } catch (const platform::FileError&) {
    }
    return std::nullopt;
}

std::optional<std::string> pinnedRevision(const sonqua::Repo& repo) {
    const auto pins = sonqua::ModelRegistry::revisionOverrides();
    const auto pin = pins.find(std::string(repo.remotePath()));
    if (pin == pins.end()) {
        return std::nullopt;
    }
    return pin->second;
}

// Speaker slots renumbered in order of first appearance; times rounded to whole milliseconds.
std::vector<SpeakerTurn> speakerTurns(const std::vector<sonqua::Nemotron3Segment>& segments) {
    std::map<int, std::int64_t> numbers;
    std::vector<SpeakerTurn> turns;
    turns.reserve(segments.size());
    for (const sonqua::Nemotron3Segment& segment : segments) {
        const auto number =
            numbers.try_emplace(segment.speakerIndex, static_cast<std::int64_t>(numbers.size()));
        turns.push_back(SpeakerTurn{number.first->second,
                                    std::llround(static_cast<double>(segment.startSeconds) * 1000.0),
                                    std::llround(static_cast<double>(segment.endSeconds) * 1000.0)});
    }
    return turns;
}

} // namespace

Diarizer& Diarizer::shared() {
    static Diarizer* const instance = new Diarizer();
    return *instance;
}

Diarizer::Diarizer(std::optional<fs::path> modelsRoot) : modelsRoot_(std::move(modelsRoot)) {}

Diarizer::~Diarizer() {
    std::lock_guard guard(mutex_);
    labelling_.finishAll();
}

bool Diarizer::warm() {
    try {
        ensureManager();
        return true;
    } catch (...) {
        // A later call prepares again and reports the error then.
        return false;
    }
}

std::vector<SpeakerTurn> Diarizer::turns(const fs::path& audio) {
    const std::vector<float> samples = sonqua::AudioConverter(16000.0, false).resampleAudioFile(audio);
    const std::shared_ptr<sonqua::Nemotron3Diarizer> diarizer = ensureManager();

    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextRun_++;
    changed_.wait(lock, [&] { return runningRun_ == ticket; });
    lock.unlock();
    // Whatever this run's outcome, the next one may start when it ends.
    struct RunEnd {
        Diarizer& service;
        ~RunEnd() {
            {
                std::lock_guard guard(service.mutex_);
                ++service.runningRun_;
            }
            service.changed_.notify_all();
        }
    } runEnd{*this};

    const auto result = diarizer->processComplete(samples);
    return speakerTurns(sonqua::Nemotron3Diarizer::segments(result.probabilities, result.frameCount,
                                                            turnSpeakers, turnThreshold, turnFrameSeconds,
                                                            turnMinDuration));
}

void Diarizer::notNeeded() {
    std::lock_guard guard(mutex_);
    if (loaded_ || preparing_) {
        return;
    }
    failedPreparations_ = 0;
    labelling_.set({});
}

std::size_t Diarizer::waiters() const {
    std::lock_guard guard(mutex_);
    return preparing_ ? preparing_->waiters : 0;
}

platform::AsyncStream<ModelDownloadNotice> Diarizer::labelling() {
    std::lock_guard guard(mutex_);
    return labelling_.follow();
}

// Reports come from the download threads; a cached model reports none, so its load shows no download.
void Diarizer::reportProgress(double fraction) {
    std::lock_guard guard(mutex_);
    if (!preparing_) {
        return;
    }
    if (const std::optional<double> published =
            progress_.report(fraction, std::chrono::steady_clock::now())) {
        labelling_.set(ModelDownloadNotice{.downloading = *published});
    }
}

std::shared_ptr<sonqua::Nemotron3Diarizer> Diarizer::ensureManager() {
    std::unique_lock lock(mutex_);
    if (loaded_) {
        return loaded_;
    }
    if (preparing_) {
        const std::shared_ptr<Preparation> running = preparing_;
        ++running->waiters;
        changed_.wait(lock, [&] { return running->done; });
        --running->waiters;
        if (running->error) {
            std::rethrow_exception(running->error);
        }
        return loaded_;
    }
    const auto preparation = std::make_shared<Preparation>();
    preparing_ = preparation;
    progress_.restart(0.0, std::chrono::steady_clock::now());
    lock.unlock();

    std::shared_ptr<sonqua::Nemotron3Diarizer> prepared;
    std::exception_ptr failure;
    fs::path root;
    try {
        ModelStore::configure();
        root = modelsRoot_ ? *modelsRoot_ : sonqua::MLModelConfigurationUtils::defaultModelsDirectory();
        prepared = std::make_shared<sonqua::Nemotron3Diarizer>(
            Nemotron3Config::offline(),
            downloadNemotron3(root, [this](const sonqua::DownloadProgress& progress) {
                reportProgress(progress.fractionCompleted);
            }));
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<std::string> cause;
    if (failure) {
        cause = SpeechFailureCause::describe(
            failure, sonqua::ModelSet::hubRepository(sonqua::Repo::nemotron3Diarization), root, 0,
            SpeechFailureCause::speakerModel);
    }

    lock.lock();
    failedPreparations_ = failure ? failedPreparations_ + 1 : 0;
    std::optional<std::chrono::seconds> asksAgainIn;
    if (cause) {
        cause = SpeechFailureCause::afterFailures(std::move(*cause), failedPreparations_);
        asksAgainIn = SpeechFailureCause::notServedWait(failure, failedPreparations_);
        if (asksAgainIn) {
            cause = SpeechFailureCause::asksAgainAt(std::move(*cause), *asksAgainIn,
                                                    SpeechFailureCause::soonerForSpeakerLabels);
        }
    }
    labelling_.set(ModelDownloadNotice{.unavailable = std::move(cause), .asksAgainIn = asksAgainIn});
    preparation->done = true;
    preparation->error = failure;
    preparing_.reset();
    if (prepared) {
        loaded_ = prepared;
    }
    lock.unlock();
    changed_.notify_all();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return prepared;
}

namespace {

// The Linux model set's export of the same network: its bundle and silence embedding are fetched by name at
// the export's own revision (a folder of another revision starts over), the weights marker is written, and
// the model loads from there; a load that fails on a damaged file clears the folder and fetches once more.
sonqua::Nemotron3Models loadLinuxExport(const fs::path& cacheDirectory,
                                        const sonqua::DownloadProgressHandler& progress) {
    namespace names = sonqua::ModelNames::Nemotron3;
    const sonqua::Repo repo = sonqua::Repo::nemotron3Diarization;
    const Nemotron3Config& offline = Nemotron3Config::offline();
    const std::string modelPath = std::string(offline.hubSubdirectory()) + "/" + offline.modelFileName;
    const fs::path folder = cacheDirectory / repo.folderName();
    return sonqua::ModelHub::loadWithRecovery(
        repo, cacheDirectory, {modelPath, std::string(names::silenceEmbeddingFile)}, modelPath,
        ModelStore::downloadConfig(), progress, [&] {
            platform::writeFileAtomically(folder / std::string(names::weightsVersionFile),
                                          std::string(names::weightsVersion) + "\n");
            return sonqua::Nemotron3Models::loadFromHuggingFace(offline, cacheDirectory,
                                                                platform::ComputeUnits::all);
        });
}

} // namespace

sonqua::Nemotron3Models Diarizer::downloadNemotron3(const fs::path& cacheDirectory,
                                                    const sonqua::DownloadProgressHandler& progress) {
    namespace names = sonqua::ModelNames::Nemotron3;
    const sonqua::Repo repo = sonqua::Repo::nemotron3Diarization;
    if (sonqua::ModelSet::exportFor(repo)) {
        return loadLinuxExport(cacheDirectory, progress);
    }
    const fs::path folder = cacheDirectory / repo.folderName();
    const sonqua::DownloadConfig config = ModelStore::downloadConfig();

    if (diarizerFileExists(folder)) {
        // Both absent counts as equal; one present and the other absent as different.
        if (readRevisionMarker(folder / std::string(sonqua::ModelCache::revisionMarkerName)) !=
            pinnedRevision(repo)) {
            std::error_code error;
            fs::remove_all(folder, error);
            if (error) {
                throw platform::fileError("delete", folder, error);
            }
        }
    }

    const std::string silenceFile(names::silenceEmbeddingFile);
    if (!diarizerFileExists(folder / silenceFile)) {
        sonqua::ModelHub::download(repo, "", folder, config, nullptr,
                                   [&silenceFile](std::string_view path) { return path != silenceFile; });
    }

    const Nemotron3Config& offline = Nemotron3Config::offline();
    const std::string modelPath = std::string(offline.hubSubdirectory()) + "/" + offline.modelFileName;
    for (const std::string_view file : modelFolderFiles) {
        if (!diarizerFileExists(folder / modelPath / file)) {
            sonqua::ModelHub::download(repo, modelPath, folder, config, progress, nullptr);
            break;
        }
    }

    // Written before loading, so the loader keeps the files just verified or fetched at the pinned revision.
    platform::writeFileAtomically(folder / std::string(names::weightsVersionFile),
                                  std::string(names::weightsVersion) + "\n");
    return sonqua::Nemotron3Models::loadFromHuggingFace(offline, cacheDirectory, platform::ComputeUnits::all);
}

} // namespace tamsel
