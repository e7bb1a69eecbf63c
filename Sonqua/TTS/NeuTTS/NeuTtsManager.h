#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsConstants.h"

namespace sonqua {

struct NeuTtsModels;

// The NeuTTS-2E engine: text to mono samples at 24 kHz in one of four built-in voices, optionally with
// an emotion. The models are fetched and loaded on first need and kept for the manager's life. Calls
// block and are thread-safe: overlapping first calls share one load, a failed load leaves the manager
// empty for the next call to try again, and each synthesis runs outside the lock on its own state.
class NeuTtsManager {
public:
    struct Audio {
        // Exactly as the codec produced them.
        std::vector<float> samples;
        std::int64_t sampleRate = NeuTtsConstants::sampleRate;
    };

    // Nothing is loaded. `directory` replaces the TTS cache's "Models" folder as the cache root.
    explicit NeuTtsManager(std::optional<std::filesystem::path> directory = std::nullopt);
    ~NeuTtsManager();

    bool isReady() const;

    // Loads the bundle unless it is loaded; then the handler is never called. A call that joins a load
    // already running waits for it, without the handler. The load's errors are thrown.
    void initialize(const DownloadProgressHandler& progressHandler = {});

    // Loads first when needed. Throws the load's errors, NeuTtsPromptError (speaker, emotion, tokens,
    // length), NeuTtsSynthesisError, and the speaker file's and the runtime's errors; none of these
    // leaves the manager unusable.
    Audio synthesize(std::string_view text, std::string_view speaker = NeuTtsConstants::defaultSpeaker,
                     std::string_view emotion = NeuTtsConstants::defaultEmotion,
                     float temperature = NeuTtsConstants::temperature, int topK = NeuTtsConstants::topK,
                     std::uint64_t seed = 0);

private:
    std::shared_ptr<const NeuTtsModels> loadedModels(const DownloadProgressHandler& progressHandler);

    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;

    mutable std::mutex mutex_;
    std::shared_ptr<const NeuTtsModels> models_;
    // The load in progress, which later callers wait on.
    std::optional<std::shared_future<std::shared_ptr<const NeuTtsModels>>> loading_;
};

} // namespace sonqua
