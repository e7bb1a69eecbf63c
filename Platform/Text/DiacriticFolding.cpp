/*
 * Strips marks by decomposing first, so that a precomposed letter splits into base and mark and
 * the mark can be dropped on its own.
 */
#include "Platform/Text/DiacriticFolding.h"

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Platform/Text/UnicodeProperties.h"

namespace platform {

std::string foldingDiacritics(std::string_view utf8) {
    // ASCII has no marks and no decompositions.
    if (isASCII(utf8)) {
        return std::string(utf8);
    }
    std::string withoutMarks;
    for (char32_t codePoint : codePoints(normalized(utf8, NormalizationForm::nfd))) {
        if (!isMark(codePoint)) {
            appendUtf8(withoutMarks, codePoint);
        }
    }
    // NFD also splits Hangul syllables into jamo, which are not marks; composing joins them again.
    return normalized(withoutMarks, NormalizationForm::nfc);
}

} // namespace platform
