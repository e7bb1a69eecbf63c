#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text compared without regard to diacritics: its canonical decomposition with every
// combining mark (general category M) removed, composed again. "Café" gives "Cafe", "e" +
// U+0301 gives "e"; letters without a decomposition keep their form ("ø", "ß"). Ill-formed
// UTF-8 becomes U+FFFD.
std::string foldingDiacritics(std::string_view utf8);

} // namespace platform
