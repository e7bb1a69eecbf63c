#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/MurrelConstants.h"
#include "Sonqua/Shared/MurrelVariant.h"
#include "Sonqua/TTS/EnglishG2PAccess.h"
#include "Sonqua/TTS/StyleTTS2Phonemizer.h"

namespace sonqua {

class MurrelModelStore;
class MurrelSynthesizer;

// The Murrel engine: English text or phonemes to mono samples at 24 kHz in the variant's fixed voice.
// Phoneme strings are cut into chunks of at most 240 characters, each synthesized on its own seed (the
// call's seed plus its index) and joined with a pause chosen by the punctuation ending the chunk before.
// Calls block and are thread-safe; the lock is never held while a model, a download, the G2P model or a
// file is waited on. A call reads the synthesizer once; a cleanup() between its chunks clears the shared
// store, so the next chunk fails with notInitialized.
class MurrelManager {
public:
    MurrelManager(MurrelVariant variant, std::optional<std::filesystem::path> directory = std::nullopt,
                  platform::ComputeUnits computeUnits = platform::ComputeUnits::all,
                  float noiseScale = MurrelConstants::defaultNoiseScale,
                  float speed = MurrelConstants::defaultSpeed,
                  EnglishG2PAccess g2p = EnglishG2PAccess::shared());
    ~MurrelManager();

    // A manager with the default noise scale and speed, initialized; initialize()'s error is thrown.
    static std::unique_ptr<MurrelManager>
    downloadAndCreate(MurrelVariant variant, std::optional<std::filesystem::path> directory = std::nullopt,
                      platform::ComputeUnits computeUnits = platform::ComputeUnits::all,
                      EnglishG2PAccess g2p = EnglishG2PAccess::shared());

    // Loads the models (their errors are thrown), then the English front end, whose failure is only
    // logged: phoneme input works without it. Returns at once when initialized.
    void initialize();
    bool isAvailable() const;
    static constexpr std::int64_t sampleRate = MurrelConstants::sampleRate;
    float noiseScale() const { return noiseScale_; }
    float speed() const { return speed_; }

    // Throws MurrelError notInitialized, phonemizationFailed with the phonemizer's reason, and what
    // synthesizeIPA throws.
    std::vector<float> synthesize(std::string_view text, std::uint64_t noiseSeed = 0) const;
    // Throws MurrelError notInitialized, inputProcessingFailed "no speakable phonemes in input" and
    // "synthesis produced no audio", and the synthesizer's errors.
    std::vector<float> synthesizeIPA(std::string_view phonemes, std::uint64_t noiseSeed = 0) const;

    // Drops the models and the front end; initialize() may run again.
    void cleanup();

    // Silent samples after a chunk, by its last character past spaces and tabs.
    static std::int64_t pauseSamples(std::string_view chunk);

private:
    AppLogger logger_;
    const MurrelVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;
    const float noiseScale_;
    const float speed_;
    const EnglishG2PAccess g2p_;

    mutable std::mutex mutex_;
    std::shared_ptr<MurrelModelStore> store_;
    std::shared_ptr<const MurrelSynthesizer> synthesizer_;
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer_;
};

} // namespace sonqua
