/*
 * Splits the text at white space and builds the result word by word, adding a space once something
 * precedes it.
 */
#include "textnorm/src/lib/SentenceFallback.h"

#include "textnorm/src/text/Whitespace.h"

namespace textnorm {

std::string joinWords(std::string_view text) {
    std::string joined;
    for (const std::string_view word : splitAtWhitespace(text)) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += word;
    }
    return joined;
}

} // namespace textnorm
