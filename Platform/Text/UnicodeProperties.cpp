/*
 * Answers property questions about single code points from ICU's character database, in the
 * platform's own types so that callers need no ICU header. Each query deals with values beyond
 * U+10FFFF itself, before ICU is asked, and the mark test rests on the general category.
 */
#include "Platform/Text/UnicodeProperties.h"

#include <cstdint>

#include <unicode/uchar.h>

namespace platform {

namespace {

// ICU takes signed code points, so values beyond U+10FFFF are answered before the lookup.
constexpr char32_t lastCodePoint = 0x10FFFF;

// Maps name by name, so the order of GeneralCategory need not match ICU's numbering and either can
// be rearranged. A category added to the enum needs its case here, or it is reported as
// unassigned.
GeneralCategory categoryOfIcuType(std::int8_t type) {
    switch (static_cast<UCharCategory>(type)) {
    case U_UPPERCASE_LETTER:
        return GeneralCategory::uppercaseLetter;
    case U_LOWERCASE_LETTER:
        return GeneralCategory::lowercaseLetter;
    case U_TITLECASE_LETTER:
        return GeneralCategory::titlecaseLetter;
    case U_MODIFIER_LETTER:
        return GeneralCategory::modifierLetter;
    case U_OTHER_LETTER:
        return GeneralCategory::otherLetter;
    case U_NON_SPACING_MARK:
        return GeneralCategory::nonspacingMark;
    case U_COMBINING_SPACING_MARK:
        return GeneralCategory::spacingMark;
    case U_ENCLOSING_MARK:
        return GeneralCategory::enclosingMark;
    case U_DECIMAL_DIGIT_NUMBER:
        return GeneralCategory::decimalNumber;
    case U_LETTER_NUMBER:
        return GeneralCategory::letterNumber;
    case U_OTHER_NUMBER:
        return GeneralCategory::otherNumber;
    case U_CONNECTOR_PUNCTUATION:
        return GeneralCategory::connectorPunctuation;
    case U_DASH_PUNCTUATION:
        return GeneralCategory::dashPunctuation;
    // ICU's "start" and "end" punctuation are the open and close categories, Ps and Pe.
    case U_START_PUNCTUATION:
        return GeneralCategory::openPunctuation;
    case U_END_PUNCTUATION:
        return GeneralCategory::closePunctuation;
    case U_INITIAL_PUNCTUATION:
        return GeneralCategory::initialPunctuation;
    case U_FINAL_PUNCTUATION:
        return GeneralCategory::finalPunctuation;
    case U_OTHER_PUNCTUATION:
        return GeneralCategory::otherPunctuation;
    case U_MATH_SYMBOL:
        return GeneralCategory::mathSymbol;
    case U_CURRENCY_SYMBOL:
        return GeneralCategory::currencySymbol;
    case U_MODIFIER_SYMBOL:
        return GeneralCategory::modifierSymbol;
    case U_OTHER_SYMBOL:
        return GeneralCategory::otherSymbol;
    case U_SPACE_SEPARATOR:
        return GeneralCategory::spaceSeparator;
    case U_LINE_SEPARATOR:
        return GeneralCategory::lineSeparator;
    case U_PARAGRAPH_SEPARATOR:
        return GeneralCategory::paragraphSeparator;
    case U_CONTROL_CHAR:
        return GeneralCategory::control;
    case U_FORMAT_CHAR:
        return GeneralCategory::format;
    case U_SURROGATE:
        return GeneralCategory::surrogate;
    case U_PRIVATE_USE_CHAR:
        return GeneralCategory::privateUse;
    // Takes ICU's own type for unassigned code points as well as a type that this switch does not
    // know.
    default:
        return GeneralCategory::unassigned;
    }
}

} // namespace

GeneralCategory generalCategory(char32_t codePoint) {
    // 0x10FFFF still goes to ICU; 0x110000 is answered here. Surrogates such as 0xD800 lie within
    // the range and get their own category.
    if (codePoint > lastCodePoint) {
        return GeneralCategory::unassigned;
    }
    return categoryOfIcuType(u_charType(static_cast<UChar32>(codePoint)));
}

// Values beyond the last code point come back as unassigned and so are no marks; no range check is
// needed here.
bool isMark(char32_t codePoint) {
    const GeneralCategory category = generalCategory(codePoint);
    return category == GeneralCategory::nonspacingMark || category == GeneralCategory::spacingMark ||
           category == GeneralCategory::enclosingMark;
}

bool isAlphabetic(char32_t codePoint) {
    // The range check must come first: && then skips the cast to ICU's signed type for values that
    // are no code points.
    return codePoint <= lastCodePoint &&
           u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_ALPHABETIC);
}

bool isDiacritic(char32_t codePoint) {
    return codePoint <= lastCodePoint &&
           u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_DIACRITIC);
}

bool hasNumericType(char32_t codePoint) {
    // The property is an enumeration rather than a yes or no, so it is read as an integer and
    // compared with None.
    return codePoint <= lastCodePoint &&
           u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<double> numericValue(char32_t codePoint) {
    if (codePoint > lastCodePoint) {
        return std::nullopt;
    }
    const double value = u_getNumericValue(static_cast<UChar32>(codePoint));
    // ICU reports "no value" through a reserved number, returned exactly, so == is a sound test on
    // the double. A test for zero or below would not do: "0" has the value 0, and U+0F33 has a
    // negative one.
    if (value == U_NO_NUMERIC_VALUE) {
        return std::nullopt;
    }
    return value;
}

} // namespace platform
