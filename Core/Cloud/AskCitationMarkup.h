#pragma once

#include <string>
#include <string_view>

namespace tamsel {

namespace Ask {

// An answer's citation markers in one form: invisible format characters (general category Cf)
// removed anywhere, lenticular and full-width square brackets turned into "[" and "]", and a bracket
// group holding only passage keys ("P" and number characters) split into one marker per key, so
// "[P1, P2]" becomes "[P1][P2]". Any other bracket group stays as it was. Shared by ask and chat.
std::string normalizeCitationMarkup(std::string_view text);

} // namespace Ask

} // namespace tamsel
