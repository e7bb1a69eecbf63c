#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Streaming/Multilingual/SharedNemotronMultilingualModels.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// Loads a variant folder once into a set that many recognizers bind to. Unlike a recognizer's own load it
// checks that the stages go together: a decode path is required, and the batched joint needs the bare
// decoder and joint it falls back to.
struct NemotronMultilingualSharedSetLoader {
    // Without a configuration the stages run on the CPU and the Neural Engine with low-precision
    // accumulation allowed. Throws ASRError.processingFailed without metadata, encoder or decode path,
    // or for a batched joint without the bare pair; the metadata reader's, compiler's, model's and
    // tokenizer's errors unchanged.
    static SharedNemotronMultilingualModels
    preload(const std::filesystem::path& folder,
            std::optional<platform::ModelConfiguration> configuration = {});
    // The language's variant brought into the cache (see NemotronMultilingualVariantDownload), then
    // preloaded; a failed download ends it before any model is loaded.
    static SharedNemotronMultilingualModels
    downloadAndPreload(std::string_view languageCode, std::int64_t chunkMs,
                       const std::optional<std::filesystem::path>& to = std::nullopt,
                       std::optional<platform::ModelConfiguration> configuration = {},
                       const DownloadProgressHandler& progressHandler = {});
};

} // namespace sonqua
