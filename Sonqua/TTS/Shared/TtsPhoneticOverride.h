#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonqua {

// Phonemes an SSML phoneme element gives for one written word.
struct TtsPhoneticOverride {
    // The words that ended before the element in the text as it stood when the element was handled
    // (earlier elements still in markup); for an element after plain text only, the word's position in
    // the result.
    std::int64_t wordIndex = 0;
    // The ph value split at spaces (or whole, when it has none).
    std::vector<std::string> tokens;
    // Every scalar of the ph value as written, spaces included.
    std::vector<std::string> scalarTokens;
    std::string raw;
    // The element's content without blanks at either end.
    std::string word;

    friend bool operator==(const TtsPhoneticOverride&, const TtsPhoneticOverride&) = default;
};

} // namespace sonqua
