// Stand-ins for the spoken-to-written pipeline and the custom rule list until they are
// built: each gives the result the real operation gives when no class accepts anything,
// and the rule list stays empty. Replaced as a whole by the real implementations.
#include "textnorm/src/custom_rules/CustomRules.h"
#include "textnorm/src/lib/Pipelines.h"
#include "textnorm/src/lib/SentenceFallback.h"
#include "textnorm/src/text/Whitespace.h"

namespace textnorm {

std::string normalize_inner(std::string_view text, bool /*keep_second*/) {
    return std::string(trimWhitespace(text));
}

std::string normalize_sentence_inner(std::string_view text, std::size_t /*max_span_tokens*/,
                                     bool /*aviation*/, bool /*keep_second*/) {
    return joinWords(text);
}

namespace custom_rules {

void add_rule(std::string_view /*spoken*/, std::string_view /*written*/) {}
bool remove_rule(std::string_view /*spoken*/) {
    return false;
}
void clear_rules() {}
std::size_t rule_count() {
    return 0;
}

} // namespace custom_rules

} // namespace textnorm
