#pragma once

// Unicode properties of single code points beyond the character classes of CharacterClass.h:
// the general category itself, the Alphabetic and Numeric_Type properties by which a
// user-perceived character counts as a letter or a number, and the value of a number. Values
// that are not code points (beyond U+10FFFF) are unassigned, neither alphabetic nor numeric.

#include <optional>

namespace platform {

enum class GeneralCategory {
    uppercaseLetter,      // Lu
    lowercaseLetter,      // Ll
    titlecaseLetter,      // Lt
    modifierLetter,       // Lm
    otherLetter,          // Lo
    nonspacingMark,       // Mn
    spacingMark,          // Mc
    enclosingMark,        // Me
    decimalNumber,        // Nd
    letterNumber,         // Nl
    otherNumber,          // No
    connectorPunctuation, // Pc
    dashPunctuation,      // Pd
    openPunctuation,      // Ps
    closePunctuation,     // Pe
    initialPunctuation,   // Pi
    finalPunctuation,     // Pf
    otherPunctuation,     // Po
    mathSymbol,           // Sm
    currencySymbol,       // Sc
    modifierSymbol,       // Sk
    otherSymbol,          // So
    spaceSeparator,       // Zs
    lineSeparator,        // Zl
    paragraphSeparator,   // Zp
    control,              // Cc
    format,               // Cf
    surrogate,            // Cs
    privateUse,           // Co
    unassigned,           // Cn
};

GeneralCategory generalCategory(char32_t codePoint);

// Mn, Mc or Me: the scalars that combine with the one before them.
bool isMark(char32_t codePoint);

// The Alphabetic property: letters, and the marks and letter-like numbers that behave as
// letters (U+0345, Roman numerals, many vowel signs).
bool isAlphabetic(char32_t codePoint);
// The Diacritic property: accents and other marks that change a letter's sound or meaning (U+0301,
// U+0308, U+00B4 and the like).
bool isDiacritic(char32_t codePoint);

// Any Numeric_Type other than None: decimal digits, other digits and numeric values such
// as fractions, Roman numerals and CJK number ideographs.
bool hasNumericType(char32_t codePoint);

// The Numeric_Value property of a code point with a numeric type: 7 for "7", "\uFF17" and "\u4E03",
// 0.5 for "\u00BD"; none for every other code point.
std::optional<double> numericValue(char32_t codePoint);

} // namespace platform
