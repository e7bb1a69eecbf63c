#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// The character-level tests of the LuxTTS converter. A character is a user-perceived one (a grapheme
// cluster: a base with its combining marks); its letter and case tests are the Unicode properties of its
// first scalar. Plain ASCII words, the common case, skip the segmentation.
struct LuxTtsCharacters {
    LuxTtsCharacters() = delete;

    // The characters of `text`, as views into it.
    static std::vector<std::string_view> of(std::string_view text);
    // Empty for empty text.
    static std::string_view first(std::string_view text);
    static std::string_view last(std::string_view text);
    static std::string_view withoutLast(std::string_view text);

    static bool isLetter(std::string_view character);
    static bool isUppercaseLetter(std::string_view character);
    static bool isLowercaseLetter(std::string_view character);

    // Full Unicode case mappings (root rules).
    static std::string lowercased(std::string_view text);
    static std::string uppercased(std::string_view text);
    // Every "’" written as "'".
    static std::string withTypewriterApostrophes(std::string_view text);
};

} // namespace sonqua
