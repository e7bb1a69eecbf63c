#pragma once

#include "Sonqua/Shared/Speech/KokoroAneLexicon.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sonqua {

// French text to one phoneme string for the Kokoro French voice: the lexicon first, and for every
// all-letter word it does not know, the fallback model, asked once per word over the object's life.
// Thread-safe; concurrent calls share the fallback's cache.
class FrenchG2P {
public:
    // Returns a word's phonemes or nothing; may throw, which fails the phonemize call that asked.
    using Fallback = std::function<std::optional<std::string>(const std::string&)>;

    FrenchG2P(KokoroAneLexicon lexicon, Fallback fallback);

    // Throws only what the fallback throws; entries cached before the failure stay.
    std::string phonemize(std::string_view text);

private:
    std::optional<std::string> cachedFallback(const std::string& word) const;

    const KokoroAneLexicon lexicon_;
    const Fallback fallback_;
    mutable std::mutex mutex_;
    // "" records a word the fallback had no answer for.
    std::unordered_map<std::string, std::string> fallbackCache_;
};

} // namespace sonqua
