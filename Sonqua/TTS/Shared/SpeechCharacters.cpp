#include "Sonqua/TTS/Shared/SpeechCharacters.h"

#include <cstddef>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeProperties.h"

namespace sonqua::SpeechCharacters {

namespace {

// U+FFFD for empty or ill-formed text, which belongs to none of the classes.
char32_t firstScalar(std::string_view character) {
    return character.empty() ? platform::replacementCharacter : platform::decodeUtf8(character).value;
}

} // namespace

bool isLetter(std::string_view character) {
    return platform::isLetter(firstScalar(character));
}

bool isNumeric(std::string_view character) {
    return platform::hasNumericType(firstScalar(character));
}

bool isWhitespace(std::string_view character) {
    return platform::isWhitespace(firstScalar(character));
}

bool isEmoji(std::string_view character) {
    for (std::size_t offset = 0; offset < character.size();) {
        const platform::DecodedCodePoint scalar = platform::decodeUtf8(character.substr(offset));
        if (platform::isEmoji(scalar.value) || platform::isEmojiPresentation(scalar.value)) {
            return true;
        }
        offset += scalar.length;
    }
    return false;
}

bool containsNumeric(std::string_view text) {
    // Most text holds no numeric scalar at all, and then no character can be numeric: that answer
    // needs no segmentation.
    bool anyNumericScalar = false;
    for (std::size_t offset = 0; offset < text.size() && !anyNumericScalar;) {
        const platform::DecodedCodePoint scalar = platform::decodeUtf8(text.substr(offset));
        anyNumericScalar = platform::hasNumericType(scalar.value);
        offset += scalar.length;
    }
    if (!anyNumericScalar) {
        return false;
    }
    bool found = false;
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        found = isNumeric(text.substr(begin, end - begin));
        return !found;
    });
    return found;
}

} // namespace sonqua::SpeechCharacters
