/*
 * Splits UTF-8 text into grapheme clusters and tests or maps letter case, mostly through views
 * into the caller's text, which has to outlive them. Where the bytes in question are plain ASCII
 * the answer comes from byte positions; otherwise the platform's segmentation decides. The letter
 * and case tests decode one scalar only, so a combining mark after the base does not change their
 * answer.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsCharacters.h"

#include <algorithm>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Replacing.h"

namespace sonqua {

namespace {

// ASCII text without a CR LF pair has one character per byte.
bool isOneCharacterPerByte(std::string_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (static_cast<unsigned char>(text[index]) >= 0x80 ||
            (text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n')) {
            return false;
        }
    }
    return true;
}

// Gives 0 for an empty character. U+0000 is no letter, so the letter and case tests answer false
// there without a check of their own.
char32_t firstScalar(std::string_view character) {
    return character.empty() ? 0 : platform::decodeUtf8(character).value;
}

} // namespace

std::vector<std::string_view> LuxTtsCharacters::of(std::string_view text) {
    std::vector<std::string_view> characters;
    if (isOneCharacterPerByte(text)) {
        characters.reserve(text.size());
        for (std::size_t index = 0; index < text.size(); ++index) {
            characters.push_back(text.substr(index, 1));
        }
        return characters;
    }
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        characters.push_back(text.substr(begin, end - begin));
        return true;
    });
    return characters;
}

std::string_view LuxTtsCharacters::first(std::string_view text) {
    // Two bytes are enough to decide: in "e" followed by U+0301 the second byte is above 0x7F, so
    // the mark is not cut from its base.
    if (!text.empty() && isOneCharacterPerByte(text.substr(0, 2))) {
        return text.substr(0, 1);
    }
    return platform::firstGrapheme(text);
}

std::string_view LuxTtsCharacters::last(std::string_view text) {
    if (text.empty()) {
        return text;
    }
    if (isOneCharacterPerByte(text.substr(text.size() - std::min<std::size_t>(text.size(), 2)))) {
        return text.substr(text.size() - 1);
    }
    // The visit runs from the front over the whole text and each cluster overwrites the offset, so
    // what remains is the start of the last one.
    std::size_t lastBegin = 0;
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t) {
        lastBegin = begin;
        return true;
    });
    return text.substr(lastBegin);
}

std::string_view LuxTtsCharacters::withoutLast(std::string_view text) {
    // Empty text stays empty, as last() then gives a view of size 0.
    return text.substr(0, text.size() - last(text).size());
}

bool LuxTtsCharacters::isLetter(std::string_view character) {
    return platform::isLetter(firstScalar(character));
}

bool LuxTtsCharacters::isUppercaseLetter(std::string_view character) {
    const char32_t scalar = firstScalar(character);
    return platform::isLetter(scalar) && platform::isUppercase(scalar);
}

bool LuxTtsCharacters::isLowercaseLetter(std::string_view character) {
    const char32_t scalar = firstScalar(character);
    return platform::isLetter(scalar) && platform::isLowercase(scalar);
}

std::string LuxTtsCharacters::lowercased(std::string_view text) {
    return platform::isASCII(text) ? platform::lowercasedASCII(text) : platform::lowercased(text);
}

std::string LuxTtsCharacters::uppercased(std::string_view text) {
    return platform::isASCII(text) ? platform::uppercasedASCII(text) : platform::uppercased(text);
}

std::string LuxTtsCharacters::withTypewriterApostrophes(std::string_view text) {
    return platform::replacingAll(text, "\u2019", "'");
}

} // namespace sonqua
