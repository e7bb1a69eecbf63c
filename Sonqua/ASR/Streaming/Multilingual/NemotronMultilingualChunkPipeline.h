#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBlankRescue.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualChunkEncoder.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderCursor.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoopContext.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSpeechGate.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStepStages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTranscript.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVocabularySteering.h"
#include "Sonqua/ASR/Streaming/Multilingual/SharedNemotronMultilingualModels.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// One stream's chunk pipeline on a loaded model set: the speech gate, the chunk encoder with the next
// chunk encoded beside the decoding, the transducer loops into the transcript, the decoder state
// committed per chunk, the partial callback, the forced language prefix, and blank rescue's span
// tracking and second pass. It belongs to one recognizer, which runs one operation at a time on it.
struct NemotronMultilingualChunkPipeline {
    NemotronMultilingualStreamingConfig config;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    NemotronMultilingualChunkEncoder chunkEncoder;
    NemotronMultilingualStepStages stages;
    NemotronMultilingualVocabularySteering vocabulary;
    NemotronMultilingualTranscript transcript;
    NemotronBlankRescue blankRescue;

    // The prediction network's state between chunks.
    std::shared_ptr<platform::MultiArray> hState;
    std::shared_ptr<platform::MultiArray> cState;
    std::int32_t lastToken = static_cast<std::int32_t>(config.blankIdx);
    std::int32_t currentPromptId = static_cast<std::int32_t>(config.defaultPromptId);
    std::optional<std::string> currentLanguageCode;
    bool useForcedPrefix = false;
    std::function<void(const std::string&)> partialCallback;

    NemotronMultilingualChunkEncoder::Timing encoderTiming;
    std::uint64_t decNanos = 0;
    std::int64_t chunkCount = 0;
    std::int64_t processedChunks = 0;
    NemotronMultilingualSpeechGate speechGate;
    NemotronSpeculativeWindowCounts windowCounts;

    // Blank rescue's settings, read once per process (see NemotronMultilingualSwitches).
    static bool blankRescueEnabled();
    static float rescueRmsThreshold();

    // The set's configuration, tokenizer and stages, with fresh front ends, states, options and step
    // buffers: nothing of an earlier set is kept. Throws what resetStates throws, the set adopted.
    void adopt(const SharedNemotronMultilingualModels& models);
    // Fresh model states (see resetModelStates) and blank rescue's tracking started again.
    void resetStates();
    // Zero caches (length 1), a fresh encoder state, zero decoder states, the blank as last token, no
    // mel cache and nothing prepared. Throws when an array cannot be made.
    void resetModelStates();
    // Encoder, mel front end and a decode path.
    bool ready() const;

    // With the switch on, a language code, a tokenizer, the bare decoder and decoder states: the
    // code's tag token run through the decoder and its states adopted. Throws what the seed throws.
    void applyForcedPrefix();
    // The same, logging a failure instead of throwing it.
    void seedForcedPrefixLogged();

    // One chunk through processChunk, and while blank rescue is on, its loudness windows tracked.
    void decodeChunk(std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples);
    // The speech gate, the chunk's encoding, the next chunk's started beside the decoding, every frame
    // decoded, then caches, mel cache and decoder state committed together and the partial callback
    // called. Throws ASRError.notInitialized before loading, ASRError.processingFailed for unreadable
    // or missing outputs, and prediction errors; a failed chunk leaves the transcript, caches, mel
    // cache and prepared encoding as before it.
    void processChunk(std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples);
    // One chunk's encoder output decoded and committed as processChunk does after the encoder.
    void decodeEncodedChunk(const std::shared_ptr<platform::MultiArray>& encoded,
                            const std::shared_ptr<platform::MultiArray>& encoderProj);

    void updateRescueSpans(std::span<const float> chunk, std::int64_t chunkStartFrame);
    void closeSpanAndMaybeRescue();

private:
    struct RescueSavedState;

    // Every frame: speculatively while SONQUA_ENABLE_SMART_SPECULATIVE allows it and the batched joint,
    // the bare decoder and "encoder_proj" are there, else greedily.
    void decodeFrames(const platform::MultiArray& encoded, const platform::MultiArray* encoderProj,
                      NemotronMultilingualDecoderCursor& cursor);
    // Throws the encoder's message for outputs the loops cannot read.
    void requireReadableEncoding(const platform::MultiArray* encoded,
                                 const platform::MultiArray* encoderProj) const;
    void commitDecoding(const NemotronMultilingualDecoderCursor& cursor, std::uint64_t decodingStart);
    // Decodes the span again from a fresh model state with the chunk loop and splices its lexical
    // tokens in; every field the pass touches but keeps comes back, also when it fails.
    void rescueDecode(const NemotronBlankRescue::Span& span);
    RescueSavedState saveForRescue() const;
    void restoreAfterRescue(const RescueSavedState& saved);

    AppLogger logger{"NemotronMultilingualStreaming"};
};

} // namespace sonqua
