#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinCustomLexicon.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Speech/KokoroAneVariant.h"
#include "Sonqua/TTS/Kokoro/KokoroAneComputeUnits.h"
#include "Sonqua/TTS/Kokoro/KokoroAneEnglishPhonemizer.h"
#include "Sonqua/TTS/Kokoro/KokoroAneModelStore.h"
#include "Sonqua/TTS/Kokoro/KokoroAneSynthesisResult.h"
#include "Sonqua/TTS/Shared/LexiconAssetCache.h"

namespace sonqua {

// The Kokoro speech synthesizer of one variant: text through the variant's front end to phonemes, then
// token ids and the voice's style through the stage chain (or, where the model folder holds it, the
// single graph) to 24 kHz samples, as a result or as mono 16-bit WAV bytes. Loads what it needs on first
// use; initialize() is an optional warm-up. Thread-safe: calls run side by side, one lock guards the
// manager's own fields and is never held while loading, downloading or synthesizing. A failed call leaves
// nothing broken and may simply be repeated.
class KokoroAneManager {
public:
    struct Frontend {
        std::optional<std::string> normalizedText;
        std::string phonemes;
    };

    // A store handed in is used as it is (its own variant and settings apply); else one is made with
    // `directory`, `computeUnits` and `variant`. Loads nothing.
    KokoroAneManager(KokoroAneVariant variant, std::optional<std::string> defaultVoice,
                     std::optional<std::filesystem::path> directory, KokoroAneComputeUnits computeUnits,
                     std::shared_ptr<KokoroAneModelStore> store = {});

    // Loads the store, fetches the variant's front-end assets and loads `preloadVoices` in order.
    void initialize(const std::optional<std::set<std::string>>& preloadVoices = std::nullopt);
    bool isAvailable() const;
    // Not checked: a name without a voice fails at the next synthesis.
    void setDefaultVoice(std::string voice);
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);
    // The next English call rebuilds the phonemizer with these overrides.
    void setEnglishCustomLexicon(std::unordered_map<std::string, std::string> lexicon);
    void cleanup();

    std::vector<std::uint8_t> synthesize(std::string_view text, std::optional<std::string> voice, float speed,
                                         std::stop_token stop = {});
    KokoroAneSynthesisResult synthesizeDetailed(std::string_view text, std::optional<std::string> voice,
                                                float speed, std::stop_token stop = {});
    std::string phonemes(std::string_view text);
    Frontend resolveFrontend(std::string_view text);
    // The phonemes go to the chain as they are, neither checked nor normalized.
    std::vector<std::uint8_t> synthesizeFromPhonemes(const std::string& phonemes,
                                                     std::optional<std::string> voice, float speed,
                                                     std::stop_token stop = {});
    KokoroAneSynthesisResult synthesizeFromPhonemesDetailed(const std::string& phonemes,
                                                            std::optional<std::string> voice, float speed,
                                                            std::stop_token stop = {});

    // Text made only of the ASCII letters and punctuation and the IPA ranges, taken as phonemes already.
    static bool looksLikePrecomputedJapaneseIPA(std::string_view text);
    // The phonemes when they hold a letter; else inputProcessingFailed quoting `text`.
    static std::string nonEmpty(std::string phonemes, std::string_view text);

private:
    KokoroAneSynthesisResult runChain(const std::string& phonemes, std::optional<std::string> normalizedText,
                                      std::optional<std::string> voice, float speed, std::stop_token stop);
    std::shared_ptr<const KokoroAneEnglishPhonemizer> ensureEnglishPhonemizer();
    std::vector<std::uint8_t> wavBytes(const KokoroAneSynthesisResult& result) const;

    const AppLogger logger_;
    const std::shared_ptr<KokoroAneModelStore> store_;
    const KokoroAneVariant variant_;
    LexiconAssetCache englishLexiconCache_;

    mutable std::mutex mutex_;
    std::string defaultVoice_;
    std::shared_ptr<const KokoroAneEnglishPhonemizer> englishPhonemizer_;
    std::unordered_map<std::string, std::string> englishCustomLexicon_;
};

} // namespace sonqua
