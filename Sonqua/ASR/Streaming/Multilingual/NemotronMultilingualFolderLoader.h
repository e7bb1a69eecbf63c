#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Streaming/Multilingual/SharedNemotronMultilingualModels.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// Reads one multilingual variant folder: its metadata, the stages present (each compiled bundle, or
// its package compiled once), at most one fused decoder stage (arg-max before projected-frame before
// plain), and the tokenizer. Logs what it loads and whether speculative blank skipping can run.
struct NemotronMultilingualFolderLoader {
    // Every stage runs on `base`, but for the stage's compute-unit variable when it is set. Throws
    // ASRError.processingFailed without metadata or encoder, and the metadata reader's, compiler's,
    // model's or tokenizer's error unchanged.
    static SharedNemotronMultilingualModels load(const std::filesystem::path& folder,
                                                 const platform::ModelConfiguration& base,
                                                 const AppLogger& logger);
    // Frames per call of the batched joint: dimension 1 of its "encoder_proj" input, when that is known
    // and at least 1.
    static std::optional<std::int64_t> batchWidth(const platform::Model& batched);
};

} // namespace sonqua
