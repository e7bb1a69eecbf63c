#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxTables.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxTokenizer.h"

namespace sonqua {

// The loaded multilingual Chatterbox bundle: the four models, the tokenizer, the embedding tables and
// the default voice. Immutable once built and shared read-only by every synthesis.
struct ChatterboxModels {
    std::shared_ptr<platform::Model> prefill;
    std::shared_ptr<platform::Model> decode;
    std::shared_ptr<platform::Model> flow;
    std::shared_ptr<platform::Model> vocoder;
    std::shared_ptr<const ChatterboxTokenizer> tokenizer;
    ChatterboxTables tables;
    ChatterboxTables::Voice voice;
    std::filesystem::path repoDir;

    // `directory` (else the TTS cache's "Models" folder) + "chatterbox-multilingual", downloaded when
    // anything is missing, the models loaded on CPU and GPU, then the auxiliary data loaded and checked,
    // fetched again once when it fails. Blocks. Hub, fetch and model errors pass unchanged; damaged
    // auxiliary data fails with ChatterboxError malformedAsset (or the file or JSON error).
    static ChatterboxModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                 const DownloadProgressHandler& progressHandler = {});
};

} // namespace sonqua
