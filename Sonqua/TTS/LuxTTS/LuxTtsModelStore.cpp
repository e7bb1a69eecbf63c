/*
 * Loads and hands out the models and tokenizer of one LuxTTS variant. loadIfNeeded() gets the
 * files in place, records their folder and publishes encoder, decoder and tokenizer together; a
 * vocoder is loaded from that folder when its bucket is first asked for. The mutex guards the
 * folder, the loaded set and the vocoder map, and is released while files are downloaded or models
 * loaded.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsModelStore.h"

#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/ML/ModelBundleLoader.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsResourceDownloader.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsTokenizer.h"

namespace sonqua {

namespace {
using Units = platform::ComputeUnits;
namespace Names = ModelNames::LuxTts;

// Turns the loader's two kinds of failure into LuxTtsError; both callbacks leave by throwing, and
// the second keeps the underlying reason.
const ModelBundleFailures luxTtsFailures{
    [](const std::string& fileName) { throw LuxTtsError::modelFileNotFound(fileName); },
    [](const std::string& fileName, const std::exception& underlying) {
        throw LuxTtsError::corruptedModel(fileName, underlying.what());
    }};

} // namespace

LuxTtsModelStore::LuxTtsModelStore(std::optional<std::filesystem::path> directory, std::string variant,
                                   std::optional<platform::ComputeUnits> computeUnitsOverride)
    : logger_("LuxTtsModelStore"), directory_(std::move(directory)), variant_(std::move(variant)),
      computeUnitsOverride_(computeUnitsOverride) {}

LuxTtsModelStore::~LuxTtsModelStore() = default;

// Compute units for the encoder and decoder: an override wins, else the variant decides.
platform::ComputeUnits LuxTtsModelStore::stageUnits() const {
    if (computeUnitsOverride_) {
        return *computeUnitsOverride_;
    }
    return variant_ == Names::aneVariant ? Units(Units::cpuAndNeuralEngine) : Units(Units::cpuAndGPU);
}

// Unlike stageUnits(), this ignores the variant: without an override the vocoder gets CPU and GPU
// even for aneVariant.
platform::ComputeUnits LuxTtsModelStore::vocoderUnits() const {
    return computeUnitsOverride_.value_or(Units::cpuAndGPU);
}

void LuxTtsModelStore::loadIfNeeded(const DownloadProgressHandler& progressHandler) {
    {
        std::lock_guard lock(mutex_);
        if (loaded_) {
            return;
        }
    }
    const std::filesystem::path folder =
        LuxTtsResourceDownloader::ensureModels(directory_, variant_, progressHandler);
    {
        std::lock_guard lock(mutex_);
        // Recorded before the models load, so vocoder() can work from here on, even if a load
        // below throws.
        repoDirectory_ = folder;
    }
    logger_.info("Loading LuxTTS CoreML models (" + variant_ + "/) from " + folder.string() + "\u2026");
    const auto started = std::chrono::steady_clock::now();
    // Filled as a local and published in one step: if any of the three loads throws, loaded_ keeps
    // its former state and no getter sees a partial set.
    Loaded loaded;
    loaded.textEncoder =
        loadModelBundle(folder, Names::textEncoderFile(variant_), stageUnits(), logger_, luxTtsFailures);
    loaded.fmDecoder =
        loadModelBundle(folder, Names::fmDecoderFile(variant_), stageUnits(), logger_, luxTtsFailures);
    loaded.tokenizer = std::make_shared<const LuxTtsTokenizer>(folder / Names::tokensFile);
    {
        std::lock_guard lock(mutex_);
        loaded_ = std::move(loaded);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    logger_.info(fmt::format("LuxTTS models loaded in {:.2f}s", seconds));
}

// The caller must hold mutex_, and the reference is good only while it does. The getters therefore
// return by value, the copy being made before their lock is released.
const LuxTtsModelStore::Loaded& LuxTtsModelStore::requireLoaded() const {
    if (!loaded_) {
        throw LuxTtsError::notInitialized();
    }
    return *loaded_;
}

LuxTtsModelStore::ModelPointer LuxTtsModelStore::textEncoder() const {
    std::lock_guard lock(mutex_);
    return requireLoaded().textEncoder;
}

LuxTtsModelStore::ModelPointer LuxTtsModelStore::fmDecoder() const {
    std::lock_guard lock(mutex_);
    return requireLoaded().fmDecoder;
}

std::shared_ptr<const LuxTtsTokenizer> LuxTtsModelStore::tokenizer() const {
    std::lock_guard lock(mutex_);
    return requireLoaded().tokenizer;
}

LuxTtsModelStore::ModelPointer LuxTtsModelStore::vocoder(int bucket) {
    std::filesystem::path folder;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = vocoderModels_.find(bucket); found != vocoderModels_.end()) {
            return found->second;
        }
        if (!repoDirectory_) {
            throw LuxTtsError::notInitialized();
        }
        folder = *repoDirectory_;
    }
    // Every bucket other than 282 uses the 555 file, and the model is kept under the bucket asked
    // for.
    const std::string fileName{bucket == 282 ? Names::vocoder282File : Names::vocoder555File};
    ModelPointer model = loadModelBundle(folder, fileName, vocoderUnits(), logger_, luxTtsFailures);
    std::lock_guard lock(mutex_);
    // If another call stored this bucket during the load, emplace keeps that entry and returns it,
    // so both callers get the same model.
    return vocoderModels_.emplace(bucket, std::move(model)).first->second;
}

// The folder stays recorded, so vocoder() can load again afterwards, while the encoder, decoder
// and tokenizer getters throw notInitialized until loadIfNeeded() has run again.
void LuxTtsModelStore::unload() {
    std::lock_guard lock(mutex_);
    loaded_.reset();
    vocoderModels_.clear();
}

} // namespace sonqua
