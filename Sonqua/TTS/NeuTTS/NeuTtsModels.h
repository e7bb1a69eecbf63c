#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsBpeTokenizer.h"

namespace sonqua {

// The loaded NeuTTS-2E bundle: the prefill, stateful decode and codec models, the tokenizer, and the
// repository folder the speaker references are read from on every call. Immutable once built and
// shared read-only by every synthesis.
struct NeuTtsModels {
    std::shared_ptr<platform::Model> prefill;
    std::shared_ptr<platform::Model> decode;
    std::shared_ptr<platform::Model> codec;
    std::shared_ptr<const NeuTtsBpeTokenizer> tokenizer;
    std::filesystem::path repoDir;

    // `directory` (else defaultCacheRoot()) + "neutts-2e": when any of the three models, the tokenizer
    // or the four speaker files is missing, the hub download runs and then the speaker files still
    // missing are fetched; then everything loads. Blocks. Hub, fetch, file and model errors pass
    // unchanged; the tokenizer's errors too.
    static NeuTtsModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                             const DownloadProgressHandler& progressHandler = {});

    // The TTS cache's "Models" folder, made when missing.
    static std::filesystem::path defaultCacheRoot();

    // Fetches each missing "samples/<speaker>.json" from the hub's resolve address, one after the other,
    // and writes it atomically. Throws ModelRegistry::Error invalidURL, AssetDownloader::Error
    // invalidResponse "neutts samples/<speaker>.json" with the status, and transport and file errors.
    static void ensureSpeakerReferences(const std::filesystem::path& repoDir);
};

} // namespace sonqua
