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

// What the transducer loops decode one chunk's frames with: a stream's stages and vocabulary, and the
// transcript and window counts they write, referred to for the length of the chunk. Emitted tokens
// reach the transcript at once; the caller cuts it back when decoding fails.
struct NemotronMultilingualLoopContext {
    NemotronMultilingualStepStages& stages;
    NemotronMultilingualVocabularySteering& vocabulary;
    NemotronMultilingualTranscript& transcript;
    NemotronSpeculativeWindowCounts& windowCounts;
    const NemotronMultilingualStreamingConfig& config;
    const NemotronMultilingualTokenizer* tokenizer;

    // A token the loops chose at `frame`: into the cursor with its states, the transcript and the
    // bias's match state.
    void emit(NemotronMultilingualDecoderCursor& cursor, std::int64_t token, std::size_t frame,
              std::shared_ptr<platform::MultiArray> h, std::shared_ptr<platform::MultiArray> c);
};

} // namespace sonqua
