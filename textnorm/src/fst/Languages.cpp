/*
 * Binds each language to its own lazily loaded grammars and sends every call through one shared
 * helper to the driver. Languages differ only in their grammars, in whether a post-process grammar
 * is passed, and in the separator. They share no grammar objects, so a German call loads the two
 * German grammars and nothing else.
 */
#include "textnorm/src/fst/Languages.h"

#include "textnorm/src/fst/Driver.h"
#include "textnorm/src/fst/LazyGrammar.h"

namespace textnorm::fst {

namespace {

// With this separator the tokens "a" and "b" join as "a b"; with the empty one below they join as
// "ab".
constexpr std::string_view space = " ";
constexpr std::string_view nothing = "";

// All of a language's grammars load on its first call, also when classification then fails.
std::string normalizeWith(const LazyGrammar& classify, const LazyGrammar& verbalize, const LazyGrammar* post,
                          std::string_view text, std::string_view separator) {
    // Each get() ends the process when its grammar is missing or damaged, so a bad verbalize or
    // post-process grammar shows on the language's first call, whatever the text.
    const Grammar& classifyGrammar = classify.get();
    const Grammar& verbalizeGrammar = verbalize.get();
    const Grammar* postGrammar = post != nullptr ? &post->get() : nullptr;
    return driver::normalize(classifyGrammar, verbalizeGrammar, postGrammar, text, separator);
}

} // namespace

namespace de {
// constinit makes the compiler reject run-time initialization, so this object is ready even if
// another static's initializer calls normalize.
constinit LazyGrammar CLASSIFY{"de_classify.fst"};
constinit LazyGrammar VERBALIZE{"de_verbalize.fst"};
std::string normalize(std::string_view text) {
    return normalizeWith(CLASSIFY, VERBALIZE, nullptr, text, space);
}
} // namespace de

namespace en {
constinit LazyGrammar CLASSIFY{"en_classify.fst"};
constinit LazyGrammar VERBALIZE{"en_verbalize.fst"};
// Passed by address because the helper takes a null pointer to mean that a language has no
// post-process step.
constinit LazyGrammar POST{"en_postprocess.fst"};
std::string normalize(std::string_view text) {
    return normalizeWith(CLASSIFY, VERBALIZE, &POST, text, space);
}
} // namespace en

namespace es {
constinit LazyGrammar CLASSIFY{"es_classify.fst"};
constinit LazyGrammar VERBALIZE{"es_verbalize.fst"};
std::string normalize(std::string_view text) {
    return normalizeWith(CLASSIFY, VERBALIZE, nullptr, text, space);
}
} // namespace es

namespace fr {
constinit LazyGrammar CLASSIFY{"fr_classify.fst"};
constinit LazyGrammar VERBALIZE{"fr_verbalize.fst"};
std::string normalize(std::string_view text) {
    return normalizeWith(CLASSIFY, VERBALIZE, nullptr, text, space);
}
} // namespace fr

namespace hi {
constinit LazyGrammar CLASSIFY{"hi_classify.fst"};
constinit LazyGrammar VERBALIZE{"hi_verbalize.fst"};
// Like English, Hindi runs this third grammar over the joined tokens.
constinit LazyGrammar POST{"hi_postprocess.fst"};
std::string normalize(std::string_view text) {
    return normalizeWith(CLASSIFY, VERBALIZE, &POST, text, space);
}
} // namespace hi

namespace ja {
constinit LazyGrammar CLASSIFY{"ja_classify.fst"};
constinit LazyGrammar VERBALIZE{"ja_verbalize.fst"};
std::string normalize(std::string_view text) {
    // No separator is added here, so any space in the result comes from the grammars or the
    // punctuation step.
    return normalizeWith(CLASSIFY, VERBALIZE, nullptr, text, nothing);
}
} // namespace ja

namespace zh {
constinit LazyGrammar CLASSIFY{"zh_classify.fst"};
constinit LazyGrammar VERBALIZE{"zh_verbalize.fst"};
std::string normalize(std::string_view text) {
    return normalizeWith(CLASSIFY, VERBALIZE, nullptr, text, nothing);
}
} // namespace zh

} // namespace textnorm::fst
