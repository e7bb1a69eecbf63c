/*
 * Tests whole texts byte by byte; empty ones need the explicit check, since all_of accepts them.
 */
#include "textnorm/src/text/Ascii.h"

#include <algorithm>

namespace textnorm::text {

bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, is_digit);
}

bool all_letters(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, is_letter);
}

} // namespace textnorm::text
