#include "Sonqua/TTS/LuxTTS/LuxTtsModelStore.h"

#include <chrono>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsResourceDownloader.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsTokenizer.h"

namespace sonqua {

namespace {
using Units = platform::ComputeUnits;
namespace Names = ModelNames::LuxTts;
} // namespace

LuxTtsModelStore::LuxTtsModelStore(std::optional<std::filesystem::path> directory, std::string variant,
                                   std::optional<platform::ComputeUnits> computeUnitsOverride)
    : logger_("LuxTtsModelStore"), directory_(std::move(directory)), variant_(std::move(variant)),
      computeUnitsOverride_(computeUnitsOverride) {}

LuxTtsModelStore::~LuxTtsModelStore() = default;

platform::ComputeUnits LuxTtsModelStore::stageUnits() const {
    if (computeUnitsOverride_) {
        return *computeUnitsOverride_;
    }
    return variant_ == Names::aneVariant ? Units(Units::cpuAndNeuralEngine) : Units(Units::cpuAndGPU);
}

platform::ComputeUnits LuxTtsModelStore::vocoderUnits() const {
    return computeUnitsOverride_.value_or(Units::cpuAndGPU);
}

LuxTtsModelStore::ModelPointer LuxTtsModelStore::loadModel(const std::filesystem::path& repoDir,
                                                           const std::string& fileName,
                                                           platform::ComputeUnits units) const {
    const std::filesystem::path bundle = repoDir / fileName;
    std::error_code existence;
    if (!std::filesystem::exists(bundle, existence)) {
        throw LuxTtsError::modelFileNotFound(fileName);
    }
    platform::ModelConfiguration configuration;
    configuration.computeUnits = units;
    ModelPointer model;
    try {
        model = platform::Model::load(bundle, configuration);
    } catch (const std::exception& error) {
        throw LuxTtsError::corruptedModel(fileName, error.what());
    }
    logger_.info("Loaded " + fileName);
    return model;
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
        repoDirectory_ = folder;
    }
    logger_.info("Loading LuxTTS CoreML models (" + variant_ + "/) from " + folder.string() + "\u2026");
    const auto started = std::chrono::steady_clock::now();
    Loaded loaded;
    loaded.textEncoder = loadModel(folder, Names::textEncoderFile(variant_), stageUnits());
    loaded.fmDecoder = loadModel(folder, Names::fmDecoderFile(variant_), stageUnits());
    loaded.tokenizer = std::make_shared<const LuxTtsTokenizer>(folder / Names::tokensFile);
    {
        std::lock_guard lock(mutex_);
        loaded_ = std::move(loaded);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    logger_.info(fmt::format("LuxTTS models loaded in {:.2f}s", seconds));
}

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
    const std::string fileName{bucket == 282 ? Names::vocoder282File : Names::vocoder555File};
    ModelPointer model = loadModel(folder, fileName, vocoderUnits());
    std::lock_guard lock(mutex_);
    return vocoderModels_.emplace(bucket, std::move(model)).first->second;
}

void LuxTtsModelStore::unload() {
    std::lock_guard lock(mutex_);
    loaded_.reset();
    vocoderModels_.clear();
}

} // namespace sonqua
