#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Vocabulary/HalfOpenRange.h"

namespace sonqua {

// Where the words a recognizer reported lie in the text it reported, so that evidence about a
// span of words can point at the bytes of the text. Pure functions, safe on any thread.
class BaseWordAlignment {
public:
    // The text in `range`; nothing when the range is reversed, leaves the text or splits a
    // character.
    static std::optional<std::string_view> substring(std::string_view text, UTF8Range range);
    // Where each word lies in the text, without surrounding quotation marks and trailing sentence
    // punctuation; absent for a word whose trimmed range is empty or ends in an unsafe character.
    // Every entry is absent when the words cannot be placed in the text in exactly one way with
    // no letter or number of the text left over.
    static std::vector<std::optional<UTF8Range>>
    alignBaseWordsToUTF8Ranges(std::string_view baseText, const std::vector<std::string>& baseWords);
};

} // namespace sonqua
