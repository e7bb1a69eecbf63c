#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

class LuxTtsTokenizer;

// The LuxTTS engine's models: the variant's text encoder and flow decoder with the tokenizer, loaded
// together by loadIfNeeded(), and the two vocoders, each loaded on the first synthesis that needs its
// length. Calls block and are thread-safe; the lock is never held while downloading or loading, so two
// overlapping first requests may both load (the first to finish is kept).
class LuxTtsModelStore {
public:
    using ModelPointer = std::shared_ptr<platform::Model>;

    // `directory` is the cache root (absent: the default one). The encoder and decoder run on the
    // override, else CPU and Neural Engine for "ane" and CPU and GPU for any other variant; the vocoders
    // on the override, else CPU and GPU.
    LuxTtsModelStore(std::optional<std::filesystem::path> directory, std::string variant,
                     std::optional<platform::ComputeUnits> computeUnitsOverride = std::nullopt);
    ~LuxTtsModelStore();

    // Ensures the repository, then loads encoder, decoder and tokenizer and keeps them together: a load
    // that fails part-way keeps none of them, so the next call loads again. Returns at once when loaded.
    // Throws LuxTtsError modelFileNotFound or corruptedModel naming the file, tokenizerFailed, and the
    // downloader's errors.
    void loadIfNeeded(const DownloadProgressHandler& progressHandler = {});

    // The loaded models and tokenizer; LuxTtsError::notInitialized when absent.
    ModelPointer textEncoder() const;
    ModelPointer fmDecoder() const;
    std::shared_ptr<const LuxTtsTokenizer> tokenizer() const;

    // "vocoder/Vocoder282.mlmodelc" for 282, "vocoder/Vocoder555.mlmodelc" for any other length, loaded
    // on first request and cached under the length asked for. notInitialized before any loadIfNeeded().
    ModelPointer vocoder(int bucket);

    // Drops every model and the tokenizer; the repository folder stays known.
    void unload();

private:
    struct Loaded {
        ModelPointer textEncoder;
        ModelPointer fmDecoder;
        std::shared_ptr<const LuxTtsTokenizer> tokenizer;
    };

    platform::ComputeUnits stageUnits() const;
    platform::ComputeUnits vocoderUnits() const;
    const Loaded& requireLoaded() const;

    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const std::string variant_;
    const std::optional<platform::ComputeUnits> computeUnitsOverride_;

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::optional<Loaded> loaded_;
    std::map<int, ModelPointer> vocoderModels_;
};

} // namespace sonqua
