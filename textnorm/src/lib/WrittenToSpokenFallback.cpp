// Stand-ins for the written-to-spoken pipeline until it is built: each gives the result the
// real operation gives when no class accepts anything. Replaced as a whole by the real
// implementation.
#include "textnorm/src/lib/Pipelines.h"
#include "textnorm/src/lib/SentenceFallback.h"
#include "textnorm/src/text/Replace.h"
#include "textnorm/src/text/Whitespace.h"

namespace textnorm {

std::string tn_normalize(std::string_view text) {
    return std::string(trimWhitespace(text));
}

std::string tn_normalize_sentence_with_max_span(std::string_view text, std::size_t /*max_span*/) {
    // Two backquotes open a quotation like a double quote.
    return joinWords(replaceAll(text, "``", "\""));
}

} // namespace textnorm
