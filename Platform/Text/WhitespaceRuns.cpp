/*
 * Counts words by reading one code point at a time from the front and adding one whenever other
 * text follows whitespace or the start, so "a  b" gives 2.
 */
#include "Platform/Text/WhitespaceRuns.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"

namespace platform {

std::size_t nonWhitespaceRunCount(std::string_view utf8) {
    std::size_t runs = 0;
    bool inRun = false;
    while (!utf8.empty()) {
        const DecodedCodePoint decoded = decodeUtf8(utf8);
        const bool space = isWhitespace(decoded.value);
        if (!space && !inRun) {
            ++runs;
        }
        inRun = !space;
        utf8.remove_prefix(decoded.length);
    }
    return runs;
}

} // namespace platform
