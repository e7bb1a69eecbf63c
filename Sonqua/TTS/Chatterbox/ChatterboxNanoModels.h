#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/ChatterboxNanoOutputCapacity.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoTokenizer.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxTables.h"

namespace sonqua {

// The loaded Chatterbox Nano bundle for one output capacity: the four models, the byte-level
// tokenizer, the two embedding tables and the default voice. Immutable once built and shared read-only
// by every synthesis.
struct ChatterboxNanoModels {
    std::shared_ptr<platform::Model> prefill;
    std::shared_ptr<platform::Model> decode;
    std::shared_ptr<platform::Model> flow;
    std::shared_ptr<platform::Model> vocoder;
    ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard;
    std::shared_ptr<const ChatterboxNanoTokenizer> tokenizer;
    ChatterboxTables::Nano tables;
    ChatterboxTables::Voice voice;
    std::filesystem::path repoDir;

    // `directory` (else the TTS cache's "Models" folder) + "chatterbox-nano", downloaded (variant
    // "extended" for that capacity) when anything is missing, the models loaded on CPU and GPU, then
    // the auxiliary data loaded and checked, fetched again once when it fails. Blocks. Errors as the
    // multilingual bundle's.
    static ChatterboxNanoModels
    load(const std::optional<std::filesystem::path>& directory = std::nullopt,
         ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard,
         const DownloadProgressHandler& progressHandler = {});
};

} // namespace sonqua
