#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Shared/Language.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"

// Recognition of one window of 16 kHz mono audio with a decoder state the caller keeps between calls:
// the road of every sample-array transcription, and of each window of a continuous stream.
namespace sonqua::WindowTranscription {

// Audio of at least 0.3 s up to the manager's window in one encoder pass (aligned to whole frames and padded
// with zeros when the manager pads), with the caller's decoder state carried in and out; longer audio goes
// to the long-audio driver, which leaves
// the state alone and reports progress to the manager's progress session. Throws ASRError
// notInitialized without usable models, invalidAudioData for too little audio, and the pass's errors.
ASRResult transcribeWithState(AsrManager& manager, std::vector<float> samples, TdtDecoderState& decoderState,
                              std::optional<Language> language = std::nullopt, std::stop_token stop = {},
                              const platform::Clock& clock = *platform::SystemClock::shared());

// What one stream window adds to the caller's accepted tokens.
struct ChunkResult {
    std::vector<int> tokens;
    // Window-local frame of each token.
    std::vector<std::int64_t> timestamps;
    std::vector<float> confidences;
    std::int64_t encoderSequenceLength = 0;
    // Tokens the caller must take back from the end of its accepted list first.
    std::int64_t droppedPreviousTokens = 0;

    friend bool operator==(const ChunkResult&, const ChunkResult&) = default;
};

// One window of a stream, given the tokens the caller accepted so far (with their global frames when
// it has them) and the global frame of the window's first sample. Once accepted tokens with frames
// exist, the decoder restarts fresh just before the last accepted word, that word is reconciled with
// the window, and the window's repeat of accepted tokens is removed. Throws the pass's errors; a
// decided restart has already replaced `decoderState` then.
ChunkResult transcribeChunk(const AsrManager& manager, std::vector<float> samples,
                            TdtDecoderState& decoderState, std::span<const int> previousTokens,
                            std::optional<std::span<const std::int64_t>> previousTokenTimestamps,
                            std::int64_t globalFrameOffset, bool isLastChunk,
                            std::optional<Language> language = std::nullopt, std::stop_token stop = {});

} // namespace sonqua::WindowTranscription
