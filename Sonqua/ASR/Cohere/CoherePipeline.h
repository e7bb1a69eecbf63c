#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Cohere/CohereAsrConfig.h"
#include "Sonqua/ASR/Cohere/CohereMelSpectrogram.h"
#include "Sonqua/ASR/Cohere/CohereText.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"
#include "Sonqua/Shared/TokenStreamMerge.h"

namespace sonqua {

class AppLogger;

// Transcribes 16 kHz mono audio with the Cohere transcribe models: 3500 log-mel frames (35 s) through
// the encoder, then greedy decoding with an external key/value cache after the language's prompt.
// Longer audio goes in 35 s windows that start 30 s apart, their tokens joined at the overlap. Calls
// are blocking and run one at a time; every call keeps its state to itself.
class CoherePipeline {
public:
    class DecoderVariant {
    public:
        enum class Case { v2, v1 };
        using enum Case;

        constexpr DecoderVariant(Case value) : value_(value) {}

        constexpr Case value() const { return value_; }
        // "v2" or "v1".
        std::string_view name() const;
        std::string_view compiledFileName() const;
        // v2 masks all 108 positions after the step; v1 takes a mask of the step's + 1.
        bool usesStaticSelfMask() const { return value_ == v2; }

        friend constexpr bool operator==(DecoderVariant, DecoderVariant) = default;

    private:
        Case value_;
    };

    struct LoadedModels {
        std::shared_ptr<platform::Model> encoder;
        std::shared_ptr<platform::Model> decoder;
        Vocabulary vocabulary;
        DecoderVariant decoderVariant = DecoderVariant::v2;
    };

    struct TranscriptionResult {
        std::string text;
        // Without the prompt and the end token.
        std::vector<int> tokenIds;
        double encoderSeconds = 0;
        double decoderSeconds = 0;
        double totalSeconds = 0;
    };

    explicit CoherePipeline(CohereMelSpectrogram mel);

    // "cohere_encoder.mlmodelc" of the encoder folder, the variant's decoder of the decoder folder and
    // "vocab.json" of the vocabulary folder. Throws CohereAsrError.modelNotFound for a missing decoder
    // or a vocabulary that is not an object of pieces, decodingFailed for a decoder without external
    // caches; the runtime's and the file system's errors pass through.
    static LoadedModels loadModels(const std::filesystem::path& encoderDir,
                                   const std::filesystem::path& decoderDir,
                                   const std::filesystem::path& vocabDir, DecoderVariant variant,
                                   platform::ComputeUnits computeUnits);

    // Up to 35 s: longer audio is normalised over all of it and cut to its first 35 s. Throws
    // CohereAsrError.invalidInput for fewer samples than one hop or a front end of other than 128
    // bands, encodingFailed and decodingFailed for model outputs that are missing or misshapen.
    TranscriptionResult transcribe(std::span<const float> audio, const LoadedModels& models,
                                   CohereAsrConfig::Language language, int maxNewTokens,
                                   float repetitionPenalty = 1.0f, int noRepeatNgram = 0);
    // Any length: windows of 35 s, each normalised on its own, whose tokens are joined at their
    // common run. A window too short for one frame fails the whole call.
    TranscriptionResult transcribeLong(std::span<const float> audio, const LoadedModels& models,
                                       CohereAsrConfig::Language language, int maxNewTokens,
                                       float repetitionPenalty = 1.0f, int noRepeatNgram = 0);

    // max(1, min(encoderSeqLen, ⌈featureLength × encoderFrames / melFrames⌉)).
    static std::size_t encoderValidFrames(std::size_t featureLength, std::size_t encoderSeqLen,
                                          std::size_t melFrames, std::size_t encoderFrames);

    static std::vector<int> mergeTokenStreams(const std::vector<int>& prefix, const std::vector<int>& suffix,
                                              std::size_t windowTokens, std::size_t minMatch) {
        return sonqua::mergeTokenStreams(prefix, suffix, windowTokens, minMatch);
    }
    static std::string convertTokensToText(std::span<const int> ids, const Vocabulary& vocabulary) {
        return CohereText::convertTokensToText(ids, vocabulary);
    }

    static const AppLogger& logger();

private:
    struct WindowTokens {
        std::vector<int> ids;
        double encoderSeconds = 0;
        double decoderSeconds = 0;
    };

    // Features, encoder and decoder loop of one window of at most 35 s.
    WindowTokens transcribeWindow(std::span<const float> audio, const LoadedModels& models,
                                  CohereAsrConfig::Language language, int maxNewTokens,
                                  float repetitionPenalty, int noRepeatNgram) const;

    std::mutex mutex_;
    const CohereMelSpectrogram melExtractor_;
};

} // namespace sonqua
