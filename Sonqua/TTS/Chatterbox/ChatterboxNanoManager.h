#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/ChatterboxNanoOutputCapacity.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoConstants.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoModels.h"

namespace sonqua {

// The public entry point of the Chatterbox Nano engine, for one output capacity: loads the bundle once
// (downloading what the cache lacks) and turns texts into 24 kHz mono audio. Thread-safe, blocking
// calls; the lock is never held while loading or synthesizing, so two first calls that overlap both
// load and the last to finish stays.
class ChatterboxNanoManager {
public:
    struct Audio {
        std::vector<float> samples;
        int sampleRate = ChatterboxNanoConstants::sampleRate;
    };

    explicit ChatterboxNanoManager(
        ChatterboxNanoOutputCapacity outputCapacity = ChatterboxNanoOutputCapacity::standard)
        : outputCapacity_(outputCapacity) {}

    ChatterboxNanoOutputCapacity outputCapacity() const { return outputCapacity_; }

    // Returns at once once loaded; a failure leaves the manager without models, to try again later.
    void initialize(const DownloadProgressHandler& progressHandler = {});

    // Initializes first when needed. Errors of loading and of the synthesis pass unchanged.
    Audio synthesize(std::string_view text, float temperature = ChatterboxNanoConstants::temperature,
                     int topK = ChatterboxNanoConstants::topK, float topP = ChatterboxNanoConstants::topP,
                     float repetitionPenalty = ChatterboxNanoConstants::repetitionPenalty,
                     std::uint64_t seed = 0);

private:
    std::shared_ptr<const ChatterboxNanoModels> loadedModels() const;

    const ChatterboxNanoOutputCapacity outputCapacity_;
    mutable std::mutex mutex_;
    std::shared_ptr<const ChatterboxNanoModels> models_;
};

} // namespace sonqua
