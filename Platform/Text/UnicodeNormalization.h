#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace platform {

enum class NormalizationForm { nfc, nfd, nfkc, nfkd };

// The text in the given Unicode normalization form; ill-formed UTF-8 becomes U+FFFD.
std::string normalized(std::string_view utf8, NormalizationForm form);

// Whether two texts (whole strings or single grapheme clusters) are canonically
// equivalent, which is how text compares for equality as a reader sees it: "é"
// precomposed equals "e" + U+0301. Compatibility variants ("ﬁ" and "fi") are not
// equivalent.
bool canonicallyEquivalent(std::string_view first, std::string_view second);

// Text order as code points: the two texts' canonically composed (NFC) forms compared code point by
// code point, so equivalent spellings are equal and "e" + U+0301 sorts as "é" does.
std::strong_ordering compareCodePoints(std::string_view first, std::string_view second);

} // namespace platform
