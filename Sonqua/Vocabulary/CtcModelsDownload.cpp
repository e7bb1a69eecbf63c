#include <fmt/format.h>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Recognition/AsrModelFiles.h"
#include "Sonqua/Vocabulary/CtcModels.h"

namespace sonqua {

namespace fs = std::filesystem;

fs::path CtcModels::download(std::optional<fs::path> to, CtcModelVariant variant, bool force,
                             const DownloadContext& context) {
    const AppLogger& log = logger();
    const fs::path directory = to.value_or(defaultCacheDirectory(variant));
    log.info(fmt::format("Preparing CTC models ({}) at: {}", variant.displayName(), directory.string()));
    const fs::path root = AsrModelFiles::modelsRoot(directory);
    if (force) {
        // Only the folder the hub fills goes, never another folder of the caller's; removal does not
        // descend through links, so a link there is removed itself.
        const fs::path workFolder = root / variant.repo().folderName();
        if (HubFiles::exists(workFolder)) {
            HubFiles::removeAll(workFolder);
        }
    } else if (modelsExist(directory)) {
        log.info("CTC models already present at: " + directory.string());
        return directory;
    }
    // Each fetch also proves that its model loads; the loaded model is dropped.
    for (const std::string_view name :
         {ModelNames::CTC::melSpectrogramPath, ModelNames::CTC::audioEncoderPath}) {
        ModelHub::loadModels(variant.repo(), {std::string(name)}, root,
                             platform::ComputeUnits::cpuAndNeuralEngine, std::nullopt,
                             DownloadConfig::defaultConfig(), {}, context);
    }
    log.info(fmt::format("Successfully downloaded CTC models ({})", variant.displayName()));
    return directory;
}

CtcModels CtcModels::downloadAndLoad(std::optional<fs::path> to, CtcModelVariant variant,
                                     const DownloadContext& context) {
    const fs::path directory = download(std::move(to), variant, false, context);
    return load(directory, variant, context);
}

} // namespace sonqua
