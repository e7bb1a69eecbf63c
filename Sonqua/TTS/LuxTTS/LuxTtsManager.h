#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsConstants.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsSynthesisResult.h"

namespace sonqua {

class LuxTtsG2p;
class LuxTtsModelStore;
class LuxTtsSynthesizer;

// The LuxTTS engine: English text spoken in the voice of a short reference recording, given with its
// transcript. Text goes through the English G2P and the tokenizer; the recording is read and converted
// to 24 kHz mono. No chunking: a text too long for the fixed model shapes fails with inputTooLong.
// Calls block and are thread-safe; the lock is never held while a model, a download, the recording or
// the G2P is waited on. A cleanup() while a synthesis runs unloads the store it reads, so its next
// encoder or decoder read fails with notInitialized.
class LuxTtsManager {
public:
    // Builds the English G2P on first need; the default reads the package's bundled lexicon.
    using G2pFactory = std::function<std::shared_ptr<const LuxTtsG2p>()>;

    // `variant` absent: the catalogue's default. Loads nothing.
    explicit LuxTtsManager(std::optional<std::filesystem::path> directory = std::nullopt,
                           std::optional<std::string> variant = std::nullopt,
                           std::optional<platform::ComputeUnits> computeUnitsOverride = std::nullopt,
                           G2pFactory g2pFactory = {});
    ~LuxTtsManager();

    // A manager over `cacheDirectory`, initialized; initialize()'s error is thrown.
    static std::unique_ptr<LuxTtsManager>
    downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                      std::optional<std::string> variant = std::nullopt,
                      std::optional<platform::ComputeUnits> computeUnitsOverride = std::nullopt,
                      G2pFactory g2pFactory = {});

    // Loads a store of its own (downloading when files are missing) and keeps it with a synthesizer;
    // on failure the error is thrown and the manager stays as it was. Returns at once when ready.
    void initialize(const DownloadProgressHandler& progressHandler = {});
    bool isAvailable() const;

    // Throws LuxTtsError notInitialized before initialize(), invalidPromptAudio "cannot load <path>:
    // <reason>" for an unreadable recording, the G2P's construction errors, and the synthesizer's.
    LuxTtsSynthesisResult synthesize(std::string_view text, const std::filesystem::path& promptAudio,
                                     std::string_view promptText, float speed = LuxTtsConstants::defaultSpeed,
                                     std::uint64_t seed = LuxTtsConstants::defaultSeed);
    // The same from phoneme strings; no G2P is built.
    LuxTtsSynthesisResult synthesizePhonemes(std::string_view phonemes,
                                             const std::filesystem::path& promptAudio,
                                             std::string_view promptPhonemes,
                                             float speed = LuxTtsConstants::defaultSpeed,
                                             std::uint64_t seed = LuxTtsConstants::defaultSeed);
    // The same from token ids; neither the store nor the tokenizer is consulted.
    LuxTtsSynthesisResult synthesizeTokenIds(std::span<const std::int64_t> tokenIds,
                                             const std::filesystem::path& promptAudio,
                                             std::span<const std::int64_t> promptTokenIds,
                                             float speed = LuxTtsConstants::defaultSpeed,
                                             std::uint64_t seed = LuxTtsConstants::defaultSeed);

    // The manager's G2P, built on the first call and kept for the manager's life (cleanup() included);
    // a construction error is thrown and nothing kept.
    std::shared_ptr<const LuxTtsG2p> englishG2p();

    // Unloads and drops the store and synthesizer; the G2P stays.
    void cleanup();

private:
    std::shared_ptr<LuxTtsModelStore> currentStore() const;
    LuxTtsSynthesisResult synthesizeWithStore(const std::shared_ptr<LuxTtsModelStore>& store,
                                              std::string_view phonemes,
                                              const std::filesystem::path& promptAudio,
                                              std::string_view promptPhonemes, float speed,
                                              std::uint64_t seed);

    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const std::string variant_;
    const std::optional<platform::ComputeUnits> computeUnitsOverride_;
    const G2pFactory g2pFactory_;

    mutable std::mutex mutex_;
    std::shared_ptr<LuxTtsModelStore> store_;
    std::shared_ptr<const LuxTtsSynthesizer> synthesizer_;
    std::shared_ptr<const LuxTtsG2p> g2p_;
};

} // namespace sonqua
