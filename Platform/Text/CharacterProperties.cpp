/*
 * Answers questions about a whole character by decoding its first scalar and handing that to one
 * property test, so marks that follow it have no say.
 */
#include "Platform/Text/CharacterProperties.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/UnicodeProperties.h"

namespace platform {

namespace {

template <typename Property> bool firstScalarHas(std::string_view character, Property property) {
    if (character.empty()) {
        return false;
    }
    const DecodedCodePoint first = decodeUtf8(character);
    // An ill-formed start has no properties: the test is not even called for it.
    return first.wellFormed && property(first.value);
}

} // namespace

bool characterIsLetter(std::string_view character) {
    return firstScalarHas(character, isAlphabetic);
}

bool characterIsNumber(std::string_view character) {
    return firstScalarHas(character, hasNumericType);
}

bool characterIsUppercase(std::string_view character) {
    return firstScalarHas(character, isUppercase);
}

} // namespace platform
