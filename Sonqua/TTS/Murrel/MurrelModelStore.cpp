/*
 * Loads a variant's models and shares them through reference-counted pointers. loadIfNeeded() has
 * to come first: it finds the folder and loads the encoder, and synthesizer() then loads bucket
 * models from that folder on demand. One mutex guards the folder and the models, and is taken in
 * short sections around the slow work. Pointers already handed out outlive unload().
 */
#include "Sonqua/TTS/Murrel/MurrelModelStore.h"

#include <exception>
#include <system_error>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/MurrelConstants.h"
#include "Sonqua/TTS/Murrel/MurrelError.h"
#include "Sonqua/TTS/Murrel/MurrelResourceDownloader.h"

namespace sonqua {

MurrelModelStore::MurrelModelStore(MurrelVariant variant, std::optional<std::filesystem::path> directory,
                                   platform::ComputeUnits computeUnits)
    : logger_("MurrelModelStore"), variant_(variant), directory_(std::move(directory)),
      computeUnits_(computeUnits) {}

MurrelModelStore::ModelPointer MurrelModelStore::loadModel(const std::filesystem::path& folder,
                                                           const std::string& fileName) const {
    const std::filesystem::path bundle = folder / fileName;
    // With an error code, a failing file system query counts as a missing file instead of throwing
    // its own exception.
    std::error_code existence;
    if (!std::filesystem::exists(bundle, existence)) {
        throw MurrelError::modelFileNotFound(fileName);
    }
    platform::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits_;
    try {
        return platform::Model::load(bundle, configuration);
    } catch (const std::exception& error) {
        throw MurrelError::corruptedModel(fileName, error.what());
    }
}

void MurrelModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (encoderModel_) {
            return;
        }
    }
    const std::filesystem::path folder = MurrelResourceDownloader::ensureModels(variant_, directory_);
    {
        std::lock_guard lock(mutex_);
        // Stored before the encoder loads, so the folder stays known even if that load throws; the
        // next call still starts over, because only the encoder marks the store as loaded.
        repoDirectory_ = folder;
    }
    ModelPointer encoder = loadModel(folder, std::string(ModelNames::Murrel::encoderFile));
    {
        std::lock_guard lock(mutex_);
        encoderModel_ = std::move(encoder);
    }
    logger_.info("Murrel " + std::string(variant_.rawValue()) + " encoder loaded from " + folder.string());
}

MurrelModelStore::ModelPointer MurrelModelStore::encoder() const {
    std::lock_guard lock(mutex_);
    if (!encoderModel_) {
        throw MurrelError::notInitialized();
    }
    return encoderModel_;
}

MurrelModelStore::BucketModel MurrelModelStore::synthesizer(std::int64_t forFrames) {
    std::int64_t bucket = 0;
    // Takes the first size that fits, so frameBuckets must be in ascending order. A count of 0 or
    // 1 gets 256; 2049 fits none and leaves the bucket at 0.
    for (int size : MurrelConstants::frameBuckets) {
        if (size >= forFrames) {
            bucket = size;
            break;
        }
    }
    if (bucket == 0) {
        throw MurrelError::durationOverflow(forFrames, MurrelConstants::maxFrames);
    }
    std::filesystem::path folder;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = bucketModels_.find(bucket); found != bucketModels_.end()) {
            return {found->second, bucket};
        }
        if (!repoDirectory_) {
            throw MurrelError::notInitialized();
        }
        folder = *repoDirectory_;
    }
    ModelPointer model = loadModel(folder, ModelNames::Murrel::synthesizerFile(static_cast<int>(bucket)));
    {
        std::lock_guard lock(mutex_);
        // If another thread stored this bucket meanwhile, emplace returns its entry, and that
        // model replaces the one just loaded.
        model = bucketModels_.emplace(bucket, std::move(model)).first->second;
    }
    logger_.info("Murrel " + std::string(variant_.rawValue()) + " synthesizer bucket f" +
                 std::to_string(bucket) + " loaded");
    return {model, bucket};
}

void MurrelModelStore::unload() {
    std::lock_guard lock(mutex_);
    encoderModel_.reset();
    bucketModels_.clear();
}

} // namespace sonqua
