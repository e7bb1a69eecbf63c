#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/EnglishG2PAccess.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2MelExtractor.h"
#include "Sonqua/TTS/StyleTTS2Phonemizer.h"

namespace sonqua {

class StyleTTS2ModelStore;
class StyleTTS2Synthesizer;

// The StyleTTS2 engine: text, phonemes or token ids plus a reference recording (its voice and style) to
// mono samples at 24 kHz. initialize() downloads and loads the models and the English front end; long
// phoneme strings are cut into chunks of at most 255 characters, synthesized one after another on the
// same seed and joined end to end. Calls block and are thread-safe; the lock is never held while a
// model, a download, the G2P model or a file is waited on. Each chunk reads the synthesizer afresh, so a
// cleanup() between chunks fails the next one with notInitialized.
class StyleTTS2Manager {
public:
    // `directory` is the cache root of the models and G2P assets (absent: the default one).
    explicit StyleTTS2Manager(std::optional<std::filesystem::path> directory = std::nullopt,
                              platform::ComputeUnits computeUnits = platform::ComputeUnits::all,
                              EnglishG2PAccess g2p = EnglishG2PAccess::shared());
    ~StyleTTS2Manager();

    // A manager made and initialized; initialize()'s error is thrown.
    static std::unique_ptr<StyleTTS2Manager>
    downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                      platform::ComputeUnits computeUnits = platform::ComputeUnits::all,
                      EnglishG2PAccess g2p = EnglishG2PAccess::shared());

    // Returns at once when initialized. Throws the store's, downloads' and G2P model's errors; a lexicon
    // that cannot be loaded only leaves the phonemizer without one.
    void initialize();
    bool isAvailable() const;

    // Throws StyleTTS2Error notInitialized, unsupportedReferenceAudio for a reference the converter
    // cannot read, and the phonemizer's and synthesizer's errors.
    std::vector<float> synthesize(std::string_view text, const std::filesystem::path& referenceAudio,
                                  float alpha = StyleTTS2Constants::defaultAlpha,
                                  float beta = StyleTTS2Constants::defaultBeta,
                                  std::uint64_t noiseSeed = 0) const;
    // The phoneme string encoded whole, the pad first: no chunking.
    std::vector<float> synthesizeIPA(std::string_view phonemes, const std::filesystem::path& referenceAudio,
                                     float alpha = StyleTTS2Constants::defaultAlpha,
                                     float beta = StyleTTS2Constants::defaultBeta,
                                     std::uint64_t noiseSeed = 0) const;
    // The ids as they are, no pad added.
    std::vector<float> synthesizeTokenIds(std::span<const std::int32_t> tokenIds,
                                          const std::filesystem::path& referenceAudio,
                                          float alpha = StyleTTS2Constants::defaultAlpha,
                                          float beta = StyleTTS2Constants::defaultBeta,
                                          std::uint64_t noiseSeed = 0) const;
    // With a reference mel computed before (referenceMel()); the frame count is not checked here.
    std::vector<float>
    synthesizeTokenIds(std::span<const std::int32_t> tokenIds, std::span<const float> referenceMel,
                       std::int64_t referenceMelFrames, float alpha = StyleTTS2Constants::defaultAlpha,
                       float beta = StyleTTS2Constants::defaultBeta, std::uint64_t noiseSeed = 0) const;

    // The reference file's mel, to keep for several calls.
    StyleTTS2MelExtractor::Mel referenceMel(const std::filesystem::path& referenceAudio) const;

    // Drops every model and the front end; initialize() may run again.
    void cleanup();

private:
    // The parts of a ready manager; notInitialized when absent.
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer() const;
    std::shared_ptr<const StyleTTS2MelExtractor> melExtractor() const;
    std::shared_ptr<const StyleTTS2Synthesizer> synthesizer() const;
    // 24 kHz mono; unsupportedReferenceAudio with the converter's reason.
    static std::vector<float> loadReferenceAudio(const std::filesystem::path& referenceAudio);
    // At least one frame, else unsupportedReferenceAudio.
    static StyleTTS2MelExtractor::Mel framedReferenceMel(const StyleTTS2MelExtractor& extractor,
                                                         const std::filesystem::path& referenceAudio);
    std::vector<float> synthesizeWhole(std::span<const std::int32_t> tokenIds,
                                       const std::filesystem::path& referenceAudio, float alpha, float beta,
                                       std::uint64_t noiseSeed) const;

    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;
    const EnglishG2PAccess g2p_;

    mutable std::mutex mutex_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer_;
    std::shared_ptr<const StyleTTS2MelExtractor> melExtractor_;
    std::shared_ptr<const StyleTTS2Synthesizer> synthesizer_;
};

} // namespace sonqua
