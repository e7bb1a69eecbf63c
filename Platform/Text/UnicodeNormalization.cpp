/*
 * Normalises UTF-8 text by way of ICU's UTF-16 strings, and builds equality and ordering on the
 * normalised forms. Both comparisons try a cheap path on the raw bytes before they normalise,
 * which allocates new strings.
 */
#include "Platform/Text/UnicodeNormalization.h"

#include <unicode/normalizer2.h>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/Internal/IcuString.h"

namespace platform {

namespace {

// The instances are shared singletons that ICU owns, so a reference is returned and nobody deletes
// it.
const icu::Normalizer2& normalizer(NormalizationForm form) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = nullptr;
    switch (form) {
    case NormalizationForm::nfc:
        instance = icu::Normalizer2::getNFCInstance(status);
        break;
    case NormalizationForm::nfd:
        instance = icu::Normalizer2::getNFDInstance(status);
        break;
    case NormalizationForm::nfkc:
        instance = icu::Normalizer2::getNFKCInstance(status);
        break;
    case NormalizationForm::nfkd:
        instance = icu::Normalizer2::getNFKDInstance(status);
        break;
    }
    // Checked before the dereference, because ICU gives a null instance on failure.
    icu_support::throwIfFailed(status, "normalizer creation");
    return *instance;
}

} // namespace

std::string normalized(std::string_view utf8, NormalizationForm form) {
    // ASCII has no decompositions and nothing composes with it alone, so it is already
    // in every form; most recognizer text takes this path.
    if (isASCII(utf8)) {
        return std::string(utf8);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString result = normalizer(form).normalize(icu_support::toUnicodeString(utf8), status);
    icu_support::throwIfFailed(status, "normalization");
    return icu_support::toUtf8(result);
}

bool canonicallyEquivalent(std::string_view first, std::string_view second) {
    // Identical bytes need no normalisation. Otherwise both sides are decomposed, so that "é" (C3
    // A9) and "e" + U+0301 both become 65 CC 81.
    return first == second ||
           normalized(first, NormalizationForm::nfd) == normalized(second, NormalizationForm::nfd);
}

std::strong_ordering compareCodePoints(std::string_view first, std::string_view second) {
    // UTF-8 bytes sort as the code points they encode.
    if (isASCII(first) && isASCII(second)) {
        return first <=> second;
    }
    // Raw bytes would put "e" + U+0301 before "f", since it starts with 65, but the precomposed
    // "é" after "z", since it starts with C3. Composing both first gives the two spellings one
    // place, after "z".
    return normalized(first, NormalizationForm::nfc) <=> normalized(second, NormalizationForm::nfc);
}

} // namespace platform
