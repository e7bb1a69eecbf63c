#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

// What a stream has decoded so far: the token ids since the last finish, their timings (language
// tags have none), the encoder frames before the current chunk since the last reset, and the first
// language the stream revealed.
struct NemotronMultilingualTranscript {
    // Where the lists stood before a chunk, to cut them back when it fails.
    struct Mark {
        std::size_t tokenIds = 0;
        std::size_t tokenTimings = 0;
        std::optional<std::string> firstDetectedLanguage;
    };

    std::vector<std::int64_t> tokenIds;
    std::vector<TokenTiming> tokenTimings;
    std::int64_t frameBase = 0;
    std::optional<std::string> firstDetectedLanguage;

    Mark mark() const;
    void cutBack(const Mark& mark);
    // An emitted token: its id; unless it is a language tag, its 80 ms timing at `frameInChunk` after
    // the frame base; and when it is a tag and no language is recorded yet, the tag's language.
    void append(std::int64_t tokenId, std::int64_t frameInChunk,
                const NemotronMultilingualTokenizer* tokenizer,
                const std::set<std::int64_t>& langTagTokenIds);
    // The text of the ids, recording the decoded language while none is recorded.
    std::string decodeText(const NemotronMultilingualTokenizer& tokenizer);
};

} // namespace sonqua
