#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace sonqua {

// The fixed numbers of the Cohere transcribe models: dimensions, audio limits, front end, special
// tokens and languages.
struct CohereAsrConfig {
    CohereAsrConfig() = delete;

    static constexpr int sampleRate = 16000;
    static constexpr float maxAudioSeconds = 35.0f;
    // One window: maxAudioSeconds of samples.
    static constexpr std::size_t maxSamples = 560000;
    static constexpr float chunkOverlapSeconds = 5.0f;
    static constexpr float chunkHopSeconds() { return maxAudioSeconds - chunkOverlapSeconds; }
    static constexpr std::size_t vocabSize = 16384;
    static constexpr std::size_t encoderHiddenSize = 1280;
    static constexpr std::size_t decoderHiddenSize = 1024;
    static constexpr std::size_t numEncoderLayers = 48;
    static constexpr std::size_t numDecoderLayers = 8;
    static constexpr std::size_t numDecoderHeads = 8;
    static constexpr std::size_t headDim = 128;
    // Decoder positions the key/value cache holds, and so the most decoder steps.
    static constexpr std::size_t maxSeqLen = 108;
    static constexpr std::size_t numMelBins = 128;

    // The front end's values that match the encoder.
    struct MelSpec {
        MelSpec() = delete;
        static constexpr int nFFT = 512;
        static constexpr int hopLength = 160;
        static constexpr int nMels = 128;
        static constexpr float fMin = 0.0f;
        static constexpr float fMax = 8000.0f;
        static constexpr float preemphasis = 0.97f;
    };

    struct SpecialTokens {
        SpecialTokens() = delete;
        static constexpr int unkToken = 0;
        static constexpr int noSpeechToken = 1;
        static constexpr int padToken = 2;
        static constexpr int eosToken = 3;
        static constexpr int startToken = 4;
        static constexpr int pnc = 5;
        static constexpr int startOfContext = 7;
        static constexpr int noitn = 9;
        static constexpr int notimestamp = 11;
        static constexpr int nodiarize = 13;
        static constexpr int emoUndefined = 16;
        static constexpr int wordBoundary = 13764;
    };

    class Language {
    public:
        enum class Case {
            english,
            french,
            german,
            spanish,
            italian,
            portuguese,
            dutch,
            polish,
            greek,
            arabic,
            japanese,
            chinese,
            vietnamese,
            korean,
        };
        using enum Case;

        constexpr Language(Case value) : value_(value) {}

        // The language code exactly ("en", "el", ...), case-sensitive.
        static std::optional<Language> fromRawValue(std::string_view rawValue);
        // The fourteen languages, English first and Korean last.
        static std::span<const Language> allCases();

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;
        std::string_view englishName() const;
        int tokenId() const;
        // The decoder prompt: word boundary, start of context, start, emotion undefined, the language
        // token twice, punctuation, no inverse normalisation, no timestamps, no speaker labels.
        std::array<int, 10> promptSequence() const;

        friend constexpr bool operator==(Language, Language) = default;

    private:
        Case value_;
    };
};

} // namespace sonqua

template <> struct std::hash<sonqua::CohereAsrConfig::Language> {
    std::size_t operator()(sonqua::CohereAsrConfig::Language language) const noexcept {
        return std::hash<sonqua::CohereAsrConfig::Language::Case>{}(language.value());
    }
};
