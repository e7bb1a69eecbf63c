#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionOptions.h"
#include "Platform/Media/AudioPCMBuffer.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualChunkPipeline.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualManagerSnapshot.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSampleBuffer.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"
#include "Sonqua/ASR/Streaming/Multilingual/SharedNemotronMultilingualModels.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace sonqua {

// The streaming recognizer of the multilingual Nemotron model: a cache-aware transducer whose
// encoder is steered by a language prompt id, whose LSTM prediction network runs through whichever
// decoder-step stages the model set has, and which emits language-tag tokens among its text. One
// recognizer per stream; its public operations are thread-safe and run one at a time (one lock
// held through each); the partial callback runs inside them and must not call the manager, which
// would wait for its own lock for good.
class StreamingNemotronMultilingualAsrManager {
public:
    // Without a configuration the stages run on the CPU and the Neural Engine with low-precision
    // accumulation allowed.
    explicit StreamingNemotronMultilingualAsrManager(
        std::optional<platform::ModelConfiguration> configuration = {});

    // Takes the models, tokenizer and configuration of a shared set and makes everything of one
    // stream: mel front ends, encoder state, caches, decoder states, prediction options and step
    // buffers. Throws ASRError.processingFailed naming the key when the set's configuration is not
    // usable (nothing changes then), and the error of resetStates.
    void loadFromShared(const SharedNemotronMultilingualModels& models);
    // Loads a variant folder (see NemotronMultilingualFolderLoader) with the manager's configuration,
    // makes the stream's state as loadFromShared does, and warms the stages up. Throws the loader's
    // errors; a load replaces every stage, option and state of an earlier one.
    void loadModels(const std::filesystem::path& folder);
    // Zero caches (length 1), a fresh encoder state, zero decoder states, the blank as last token,
    // no mel cache and no prefetched chunk. Throws when an array cannot be made.
    void resetStates();

    // The language group of a code ("latin" or "multilingual"), and the language's variant brought
    // into the model cache (see NemotronMultilingualVariantDownload).
    static std::string languageDirectory(std::string_view languageCode);
    static std::filesystem::path downloadVariant(std::string_view languageCode, std::int64_t chunkMs,
                                                 std::optional<std::filesystem::path> to = {},
                                                 const DownloadProgressHandler& progressHandler = {});
    // A shared set from a variant folder, or from the language's variant downloaded first (see
    // NemotronMultilingualSharedSetLoader).
    static SharedNemotronMultilingualModels
    preloadShared(const std::filesystem::path& folder,
                  std::optional<platform::ModelConfiguration> configuration = {});
    static SharedNemotronMultilingualModels
    downloadAndPreloadShared(std::string_view languageCode, std::int64_t chunkMs,
                             std::optional<std::filesystem::path> to = {},
                             std::optional<platform::ModelConfiguration> configuration = {},
                             const DownloadProgressHandler& progressHandler = {});

    // A finished utterance's text and the timings of its tokens.
    struct FinishedUtterance {
        std::string text;
        std::vector<TokenTiming> timings;
    };
    // What the last finish() saw.
    struct DecodeStats {
        std::int64_t tokenCount = 0;
        std::optional<std::string> detectedLanguage;
        std::int64_t processedChunks = 0;

        friend bool operator==(const DecodeStats&, const DecodeStats&) = default;
    };

    // Buffers 16 kHz samples (or a buffer converted to them); decodes nothing. A conversion failure
    // throws the converter's error and buffers nothing.
    void appendAudio(std::span<const float> samples);
    void appendAudio(const platform::AudioPCMBuffer& buffer);
    // Buffers the samples and decodes every complete chunk, each with the chunk after it (when
    // buffered) encoded ahead beside its decoding. Always returns the empty string: the text reaches
    // the partial callback and getPartialTranscript(). Throws ASRError.notInitialized before loading,
    // and a chunk's error, with that chunk still buffered and the chunks before it decoded.
    std::string process(std::span<const float> samples);
    // Converts first, so that a conversion failure is reported before readiness.
    std::string process(const platform::AudioPCMBuffer& buffer);
    // Decodes every complete buffered chunk, then the rest padded with zeros to a chunk, closes an open
    // blank span, and returns the utterance's text (tidied when appendTerminalPunctuation is on). The
    // next utterance continues the stream: caches, decoder state, frame times and the first language
    // stay. Throws ASRError.notInitialized before loading (or without a tokenizer); a chunk's failure
    // leaves the accumulated tokens in place and records no statistics.
    std::string finish();
    FinishedUtterance finishWithTokenTimings();
    DecodeStats lastDecodeStats() const;
    // The text of every token since the last finish or reset, without terminal punctuation; the empty
    // string before loading. Records the decoded language while none is recorded.
    std::string getPartialTranscript();
    std::vector<TokenTiming> getTokenTimings() const;
    // A new stream on the loaded models: buffers, tokens, timings, frames and the first language
    // cleared, fresh states, and the forced prefix seeded again when it is on. Never throws: failures
    // are logged.
    void reset();
    // reset(), then releases the front ends, the encoder, the bare stages, the tokenizer, the caches and
    // the decoder states; the manager counts as unloaded until the next load.
    void cleanup();
    // Trimmed, first character upper-cased, and a closing "." (or "。" for a language starting with zh or
    // ja) unless it ends in a sentence mark; white space alone comes back unchanged.
    static std::string tidyTerminalPunctuation(std::string_view text,
                                               std::optional<std::string_view> language);

    // Steers the encoder with the language's prompt id and remembers the code for the forced prefix,
    // which is seeded again when it is on. Never throws: a failed seed is logged.
    void setLanguage(std::optional<std::string> languageCode);
    // Switched on, seeds at once (a failed seed is logged, not thrown).
    void setForcedPrefix(bool enabled);
    bool forcedPrefixEnabled() const;
    // The first language the stream revealed: a seed, a decoded tag, or a decoded transcript.
    std::optional<std::string> detectedLanguage() const;
    // With the switch on, a language code, a tokenizer, the bare decoder and decoder states: runs the
    // code's tag token through the decoder and adopts its states, so that decoding starts as after
    // that tag. Throws what making the inputs or the prediction throws.
    void applyForcedPrefixIfNeeded();

    // Stores the terms and rebuilds the bias from them.
    void setCustomVocabulary(std::vector<CustomVocabularyTerm> terms);
    // The token a logits vector (float32, any layout) chooses: the first maximum, unless a bias
    // candidate's logit plus its bonus beats it (the lowest id among equal scores).
    std::int64_t selectToken(const platform::MultiArray& logits);

    // Decodes one chunk of 16 kHz samples: the speech gate, the encoder (or the encoding prepared
    // ahead), the next chunk's encoding started beside the decoding when `nextChunkSamples` is given,
    // every frame through the speculative or the greedy loop, the partial callback, and, while blank
    // rescue is on, the chunk's loudness windows. Throws ASRError.notInitialized before loading,
    // ASRError.processingFailed for missing or unreadable model outputs, and prediction errors; a
    // chunk whose encoding or decoding fails leaves the token lists, caches, mel cache and prepared
    // encoding as before it, so that it can be decoded again.
    void decodeChunk(std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples);

    // Decodes one chunk's encoder output ("encoded" [1, D, T] and the optional "encoder_proj"
    // [1, T, 640]) as chunk processing does once the encoder has run: every frame through the
    // speculative or greedy transducer loop, then the decoder state committed, the frame base advanced by T
    // and the chunk counted. Throws ASRError.notInitialized before loading, ASRError.processingFailed for an
    // output the stages cannot read or a missing stage output, and prediction errors.
    void decodeEncodedChunk(const std::shared_ptr<platform::MultiArray>& encoded,
                            const std::shared_ptr<platform::MultiArray>& encoderProj);

    // Receives the running transcript after each chunk that emitted tokens, on the decoding thread,
    // inside the operation that decoded the chunk and under its lock: it must not call the manager.
    void setPartialCallback(std::function<void(const std::string&)> callback);
    // The prompt id the encoder is steered with from the next encoded chunk on. Throws
    // ASRError.processingFailed for an id outside 32 bits.
    void setPromptId(std::int64_t promptId);
    std::int32_t promptId() const;

    // Follows loud spans over a decoded chunk's 80 ms windows and hands a span that closed without
    // lexical tokens in its range to a second pass from a fresh model state, whose lexical tokens are
    // spliced into the transcript. Throws what the second pass throws.
    void updateRescueSpans(std::span<const float> chunk, std::int64_t chunkStartFrame);
    void closeSpanAndMaybeRescue();
    std::int64_t detectedBlankSpanCount() const;
    std::int64_t blankRescueCount() const;
    // Whether some scalar of the text is a Unicode letter, mark or number.
    static bool containsLexicalContent(std::string_view text);
    // Blank rescue's settings, read once per process (see NemotronMultilingualSwitches).
    static bool blankRescueEnabled();
    static float rescueRmsThreshold();

    // The encoder's mel input: zeros [1, melFeatures, totalMelFrames] with the cache's frames at
    // the start and the chunk's from preEncodeCache on (at most totalMelFrames − preEncodeCache).
    static std::shared_ptr<platform::MultiArray>
    prependMelCachePure(const platform::MultiArray* melCache, const platform::MultiArray& chunkMel,
                        std::int64_t totalMelFrames, std::int64_t melFeatures, std::int64_t preEncodeCache);
    // The chunk's last min(frames, preEncodeCache) mel frames, [1, melFeatures, that count].
    static std::shared_ptr<platform::MultiArray> extractMelCachePure(const platform::MultiArray& chunkMel,
                                                                     std::int64_t melFeatures,
                                                                     std::int64_t preEncodeCache);
    // The speech gate's settings, read once per process (see NemotronMultilingualSwitches).
    static float vadRmsThreshold();
    static std::int64_t vadHangoverChunks();

    // Output backings for every fixed-shape multi-array output that is not a loop-back state;
    // none for no model or no such output.
    static std::optional<platform::PredictionOptions> makePredictionOptions(const platform::Model* model);
    // Outputs that carry recurrent state back into the next prediction.
    static const std::set<std::string>& loopbackOutputNames();

    NemotronMultilingualStreamingConfig config() const;
    platform::ModelConfiguration mlConfiguration() const;
    bool appendTerminalPunctuation() const;
    void setAppendTerminalPunctuation(bool append);
    std::uint64_t prepNanos() const;
    std::uint64_t encNanos() const;
    std::uint64_t decNanos() const;
    std::int64_t chunkCount() const;
    std::int64_t vadSkipCount() const;
    std::int64_t specWindowsTotal() const;
    std::int64_t specWindowsAllBlank() const;
    std::int64_t specWindowsHitNonBlank() const;
    NemotronMultilingualManagerSnapshot snapshot() const;

private:
    NemotronMultilingualManagerSnapshot snapshotLocked() const;
    void decodeCompleteChunks();
    FinishedUtterance finishLocked();
    void resetLocked();
    void rebuildVocabularyBias();

    mutable std::mutex mutex_;
    AppLogger logger_{"NemotronMultilingualStreaming"};
    NemotronMultilingualChunkPipeline pipeline_;
    bool appendTerminalPunctuation_ = false;
    AudioConverter audioConverter_;
    NemotronMultilingualSampleBuffer audioBuffer_;
    // Where the models were loaded from; a shared set has none.
    std::optional<std::filesystem::path> modelDirectory_;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    DecodeStats lastFinishStats_;
    platform::ModelConfiguration mlConfiguration_;
};

} // namespace sonqua
