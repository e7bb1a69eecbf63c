#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronBlankRescue.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTranscript.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

// What blank rescue's second pass does around the chunk loop the recognizer runs it with: the audio it
// decodes, the tokens it found, and their splice into the stream's transcript.
struct NemotronMultilingualRescuePass {
    // The tokens a pass found, language tags left out, timed no later than the span's end.
    struct Found {
        std::vector<std::int64_t> ids;
        std::vector<TokenTiming> timings;
    };

    // The span's audio in whole chunks, with one chunk of silence after it to flush the encoder.
    static std::vector<float> paddedAudio(const NemotronBlankRescue::Span& span, std::size_t chunkSamples);
    // Takes what the pass appended to the transcript since `mark` and cuts the transcript back there.
    static Found takeFound(NemotronMultilingualTranscript& transcript,
                           const NemotronMultilingualTranscript::Mark& mark, std::int64_t spanEndFrame,
                           const std::set<std::int64_t>& langTagTokenIds);
    // Splices the found tokens into the transcript when one of them holds lexical text, and logs either
    // outcome. Returns whether it spliced.
    static bool splice(NemotronBlankRescue& rescue, NemotronMultilingualTranscript& transcript,
                       const Found& found, const NemotronBlankRescue::Span& span,
                       const NemotronMultilingualTokenizer& tokenizer,
                       const std::set<std::int64_t>& langTagTokenIds, const AppLogger& logger);
};

} // namespace sonqua
