#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/Supertonic/Supertonic3VectorEstimator.h"
#include "Sonqua/TTS/Supertonic/Supertonic3VoiceStyle.h"

namespace sonqua {

class Supertonic3ModelStore;
class Supertonic3Synthesizer;

// The Supertonic-3 engine: text in one of 32 languages to mono samples at the configuration's rate in a
// caller's voice style. The text is cut into chunks (57 characters for Korean and Japanese, else 70),
// each synthesized in turn and joined by silence. Calls block and are thread-safe; the lock is never held
// while loading or predicting. A synthesis works on the synthesizer it found at its start; a cleanup()
// meanwhile unloads the models, so a later stage fails with notInitialized.
class Supertonic3Manager {
public:
    struct Result {
        std::vector<float> samples;
        // The chunks' predicted durations and the silences between them, in seconds.
        float duration = 0;
    };

    explicit Supertonic3Manager(
        std::optional<std::filesystem::path> directory = std::nullopt,
        platform::ComputeUnits computeUnits = platform::ComputeUnits::all,
        Supertonic3VectorEstimator vectorEstimator = Supertonic3VectorEstimator::defaultVariant());
    ~Supertonic3Manager();

    // A manager, initialized; initialize()'s error is thrown.
    static std::unique_ptr<Supertonic3Manager> downloadAndCreate(
        std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
        platform::ComputeUnits computeUnits = platform::ComputeUnits::all,
        Supertonic3VectorEstimator vectorEstimator = Supertonic3VectorEstimator::defaultVariant());

    // Fetches and loads the models and the character table; returns at once when ready. Throws the
    // store's and downloader's errors and Supertonic3Error unicodeIndexerLoadFailed; a failure changes
    // nothing.
    void initialize();
    bool isAvailable() const;

    // Throws std::invalid_argument for a silence that is not finite (and, from the synthesizer, a negative
    // step count); Supertonic3Error notInitialized, emptyText, and each chunk's errors.
    Result synthesize(std::string_view text, const std::string& language, const Supertonic3VoiceStyle& style,
                      int totalSteps, float speed, float silenceDuration) const;

    // Releases the models; initialize() may run again.
    void cleanup();

    // The largest chunk for a language code: 57 for "ko" and "ja" exactly, else 70.
    static std::int64_t maxChunkLength(std::string_view language);
    // The store of the last successful initialize(); null before it and after cleanup().
    std::shared_ptr<Supertonic3ModelStore> store() const;

private:
    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;
    const Supertonic3VectorEstimator vectorEstimatorOption_;

    mutable std::mutex mutex_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    std::shared_ptr<const Supertonic3Synthesizer> synthesizer_;
};

} // namespace sonqua
