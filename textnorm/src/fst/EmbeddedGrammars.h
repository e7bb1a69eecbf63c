#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace textnorm::fst {

// One grammar built into the program: a complete gzip member under its stored file name
// ("en_classify.fst").
struct EmbeddedGrammar {
    std::string_view name;
    std::span<const unsigned char> member;
};

// The table of built-in grammars. Its definition is generated at build time by
// textnorm_embed_grammars (textnorm/cmake/TextnormGrammars.cmake) and is the only thing
// in its object file, so a program can link a table of its own in its place: the test
// suite does, with small grammars of known behaviour.
std::span<const EmbeddedGrammar> embeddedGrammars();

std::optional<std::span<const unsigned char>> findEmbeddedGrammar(std::string_view name);

} // namespace textnorm::fst
