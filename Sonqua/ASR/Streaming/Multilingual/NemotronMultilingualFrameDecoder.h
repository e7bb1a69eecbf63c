#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderCursor.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStepStages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTranscript.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVocabularySteering.h"

namespace sonqua {

// How speculative blank decoding went: windows scored, windows all blank, windows with a token.
struct NemotronSpeculativeWindowCounts {
    std::int64_t total = 0;
    std::int64_t allBlank = 0;
    std::int64_t hitNonBlank = 0;
};

// Decodes one chunk's encoder frames into a cursor with a stream's stages, vocabulary and
// transcript, which it refers to for the length of the chunk. Emitted tokens reach the transcript at
// once; the caller cuts it back when decoding fails.
struct NemotronMultilingualFrameDecoder {
    NemotronMultilingualStepStages& stages;
    NemotronMultilingualVocabularySteering& vocabulary;
    NemotronMultilingualTranscript& transcript;
    NemotronSpeculativeWindowCounts& windowCounts;
    const NemotronMultilingualStreamingConfig& config;
    const NemotronMultilingualTokenizer* tokenizer;

    // Every frame of "encoded" [1, D, T]: speculatively while SONQUA_ENABLE_SMART_SPECULATIVE allows it
    // and the batched joint, the bare decoder and "encoder_proj" are there, else greedily.
    void decodeFrames(const platform::MultiArray& encoded, const platform::MultiArray* encoderProj,
                      NemotronMultilingualDecoderCursor& cursor);
    // A token the loops chose at `frame`: into the cursor with its states, the transcript and the
    // bias's match state.
    void emit(NemotronMultilingualDecoderCursor& cursor, std::int64_t token, std::size_t frame,
              std::shared_ptr<platform::MultiArray> h, std::shared_ptr<platform::MultiArray> c);
};

} // namespace sonqua
