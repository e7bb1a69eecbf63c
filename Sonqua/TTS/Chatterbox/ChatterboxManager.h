#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxConstants.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxModels.h"

namespace sonqua {

// The public entry point of the multilingual Chatterbox engine: loads the bundle once (downloading what
// the cache lacks) and turns one text in one supported language into 24 kHz mono audio. Thread-safe,
// blocking calls; the lock is never held while loading or synthesizing, so two first calls that overlap
// both load and the last to finish stays (both bundles are equal).
class ChatterboxManager {
public:
    struct Audio {
        std::vector<float> samples;
        int sampleRate = ChatterboxConstants::sampleRate;
    };

    ChatterboxManager() = default;

    // Returns at once once loaded; a failure leaves the manager without models, to try again later.
    void initialize(const DownloadProgressHandler& progressHandler = {});

    // Initializes first when needed. Errors of loading and of the synthesis pass unchanged.
    Audio synthesize(std::string_view text, std::string_view language = ChatterboxConstants::defaultLanguage,
                     float cfgWeight = ChatterboxConstants::cfgWeight,
                     float temperature = ChatterboxConstants::temperature,
                     float repetitionPenalty = ChatterboxConstants::repetitionPenalty,
                     float minP = ChatterboxConstants::minP, float topP = ChatterboxConstants::topP,
                     std::uint64_t seed = 0);

private:
    std::shared_ptr<const ChatterboxModels> loadedModels() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const ChatterboxModels> models_;
};

} // namespace sonqua
