/*
 * Locates, downloads and loads the files of the Canary set. downloadAndLoad chains the two steps:
 * download makes the folder complete for a precision and returns it, and load builds the four
 * models and the tokenizer from it. The precision chooses the encoder and decoder files and their
 * compute units through one table, while the other parts are the same for every precision. Calling
 * load on its own needs a folder that is already filled.
 */
#include "Sonqua/ASR/Canary/CanaryModels.h"

#include <array>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Hub/RequiredModel.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

struct CanaryVariant {
    std::string_view encoder;
    std::string_view decoder;
    platform::ComputeUnits computeUnits;
};

// Indexed by CanaryPrecision::Case (int4, fp16, int8).
constexpr std::array<CanaryVariant, 3> canaryVariants{{
    {ModelNames::Canary::encoderInt4, ModelNames::Canary::decoderInt4,
     platform::ComputeUnits::cpuAndNeuralEngine},
    {ModelNames::Canary::encoder, ModelNames::Canary::decoder, platform::ComputeUnits::cpuAndNeuralEngine},
    {ModelNames::Canary::encoderInt8, ModelNames::Canary::decoderInt8, platform::ComputeUnits::cpuOnly},
}};

// The table is indexed by the precision's value without a range check, so its rows must stay in
// the order of the cases: value 2 picks the int8 files on the CPU only.
const CanaryVariant& variantOf(CanaryPrecision precision) {
    return canaryVariants[static_cast<std::size_t>(precision.value())];
}

} // namespace

const AppLogger& CanaryModels::logger() {
    // Created on first use and then shared; C++ makes this initialisation thread-safe.
    static const AppLogger shared("CanaryModels");
    return shared;
}

fs::path CanaryModels::modelsRootDirectory() {
    return modelsRootDirectoryOrTemporary();
}

fs::path CanaryModels::modelDirectory() {
    return modelsRootDirectory() / Repo(Repo::canary1bV2).folderName();
}

CanaryModels CanaryModels::downloadAndLoad(CanaryPrecision precision,
                                           const DownloadProgressHandler& progressHandler,
                                           const DownloadContext& context) {
    return load(download(precision, false, progressHandler, context), precision);
}

fs::path CanaryModels::download(CanaryPrecision precision, bool force,
                                const DownloadProgressHandler& progressHandler,
                                const DownloadContext& context) {
    const fs::path directory = modelDirectory();
    // Force skips the presence check, so the hub is called even if the deletion failed and old
    // files remain. Only FileError is swallowed; other exceptions end the download.
    if (force) {
        // A failure to delete is no reason not to download; links are removed, never followed.
        try {
            HubFiles::removeAll(directory);
        } catch (const platform::FileError&) {
        }
    } else if (modelsExist(directory, precision)) {
        logger().info("Canary models already present at: " + directory.string());
        return directory;
    }
    logger().info("Downloading Canary models (" + std::string(precision.rawValue()) +
                  ") from HuggingFace...");
    // The hub gets the models root, not the model folder, so it must place the files in the same
    // repo folder that is returned here.
    ModelHub::download(Repo::canary1bV2, modelsRootDirectory(), precision.rawValue(), {},
                       DownloadConfig::defaultConfig(), progressHandler, std::nullopt, context);
    logger().info("Successfully downloaded Canary models");
    return directory;
}

CanaryModels CanaryModels::load(const fs::path& directory, CanaryPrecision precision) {
    const CanaryVariant& variant = variantOf(precision);
    CanaryModels models;
    models.preprocessor = loadRequiredModel("Canary", ModelNames::Canary::preprocessor, directory,
                                            platform::ComputeUnits::cpuOnly);
    models.encoder = loadRequiredModel("Canary", variant.encoder, directory, variant.computeUnits);
    models.decoder = loadRequiredModel("Canary", variant.decoder, directory, variant.computeUnits);
    models.projection = loadRequiredModel("Canary", ModelNames::Canary::projection, directory,
                                          platform::ComputeUnits::cpuAndNeuralEngine);
    models.tokenizer = std::make_shared<const Tokenizer>(directory / ModelNames::Canary::vocabularyFile);
    logger().info("Loaded Canary (encoder/decoder: " + std::string(precision.rawValue()) + ")");
    return models;
}

bool CanaryModels::modelsExist(const fs::path& directory, CanaryPrecision precision) {
    // One missing name is enough to give false, which sends download() to the hub for the set.
    for (const std::string& name : ModelNames::Canary::requiredModels(precision)) {
        if (!HubFiles::exists(directory / name)) {
            return false;
        }
    }
    return true;
}

} // namespace sonqua
