/*
 * Prepares texts for edit distance by reducing each user-perceived character to a 32-bit key, so
 * that most comparisons are of two integers. The string overload builds both CanonicalText values
 * and passes them to the other, which runs the shared distance routine.
 */
#include "Sonqua/Shared/StringUtils.h"

#include <functional>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"

namespace sonqua {

namespace {

// Above every code point: marks the key of a character made of several.
constexpr std::uint32_t severalCodePoints = 0x80000000u;

} // namespace

StringUtils::CanonicalText::CanonicalText(std::string_view text) {
    std::vector<std::string> characters = platform::graphemes(text);
    keys_.reserve(characters.size());
    bool keepCharacters = false;
    for (std::string& character : characters) {
        // Each character in canonical decomposition, so that equal keys and texts mean canonically
        // equivalent characters.
        character = platform::normalized(character, platform::NormalizationForm::nfd);
        // The guard keeps an empty string from being decoded.
        const platform::DecodedCodePoint first =
            character.empty() ? platform::DecodedCodePoint{} : platform::decodeUtf8(character);
        if (first.wellFormed && first.length == character.size()) {
            keys_.push_back(static_cast<std::uint32_t>(first.value));
        } else {
            // An "é" decomposes into two code points and so gets a hashed key; ill-formed bytes
            // take this path too.
            keys_.push_back(severalCodePoints |
                            static_cast<std::uint32_t>(std::hash<std::string>{}(character)));
            keepCharacters = true;
        }
    }
    if (keepCharacters) {
        characters_ = std::move(characters);
    }
}

int StringUtils::levenshteinDistance(std::string_view first, std::string_view second) {
    return levenshteinDistance(CanonicalText(first), CanonicalText(second));
}

int StringUtils::levenshteinDistance(const CanonicalText& first, const CanonicalText& second) {
    const std::uint32_t* a = first.keys_.data();
    const std::uint32_t* b = second.keys_.data();
    return distance(static_cast<int>(first.size()), static_cast<int>(second.size()), [&](int i, int j) {
        // Different keys settle it. Equal hashed keys may still collide, so the texts decide; both
        // sides then have characters_ filled, because a hashed key makes the constructor keep
        // them.
        return a[i] == b[j] &&
               (a[i] < severalCodePoints || first.characters_[static_cast<std::size_t>(i)] ==
                                                second.characters_[static_cast<std::size_t>(j)]);
    });
}

} // namespace sonqua
