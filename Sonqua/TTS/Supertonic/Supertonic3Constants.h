#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace sonqua::Supertonic3Constants {

// Output rate of the model family, in Hz.
inline constexpr std::int64_t sampleRate = 44100;
// Audio samples per autoencoder chunk; chunkCompressFactor of them make one latent frame (3072 samples).
inline constexpr std::int64_t baseChunkSize = 512;
inline constexpr std::int64_t chunkCompressFactor = 6;
// Latent channels per chunk: a latent frame has latentDim × chunkCompressFactor = 144 channels.
inline constexpr std::int64_t latentDim = 24;
inline constexpr std::int64_t ttlStyleTokens = 50;
inline constexpr std::int64_t ttlStyleDim = 256;
inline constexpr std::int64_t dpStyleTokens = 8;
inline constexpr std::int64_t dpStyleDim = 16;
inline constexpr std::int64_t textEmbDim = 256;
// Every chunk is encoded into this many ids and mask positions.
inline constexpr std::int64_t textTFixed = 128;
// Values recommended to callers.
inline constexpr int defaultTotalSteps = 8;
inline constexpr float defaultSpeed = 1.05f;
inline constexpr float defaultSilenceDuration = 0.05f;
// Largest chunk in characters (grapheme clusters).
inline constexpr std::int64_t maxChunkLengthLatin = 70;
inline constexpr std::int64_t maxChunkLengthCJK = 57;

// The codes the engine accepts, compared exactly.
inline constexpr std::array<std::string_view, 32> availableLanguages{
    "en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et", "fi", "fr", "hi", "hr", "hu",
    "id", "it", "lt", "lv", "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "vi", "na"};
// Languages whose chunks are shorter.
inline constexpr std::array<std::string_view, 2> cjkLanguages{"ko", "ja"};

constexpr bool isAvailableLanguage(std::string_view code) {
    for (std::string_view available : availableLanguages) {
        if (available == code) {
            return true;
        }
    }
    return false;
}

constexpr bool isCJKLanguage(std::string_view code) {
    return code == cjkLanguages[0] || code == cjkLanguages[1];
}

} // namespace sonqua::Supertonic3Constants
