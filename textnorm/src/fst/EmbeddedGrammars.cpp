/*
 * Looks up a built-in grammar by its exact stored name; the first match wins, and an unknown name
 * gives nothing.
 */
#include "textnorm/src/fst/EmbeddedGrammars.h"

namespace textnorm::fst {

std::optional<std::span<const unsigned char>> findEmbeddedGrammar(std::string_view name) {
    for (const EmbeddedGrammar& grammar : embeddedGrammars()) {
        if (grammar.name == name) {
            return grammar.member;
        }
    }
    return std::nullopt;
}

} // namespace textnorm::fst
