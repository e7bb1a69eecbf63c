/*
 * Finds, unpacks and parses a grammar on the first get(), under a once_flag; a name absent from
 * the table ends the process.
 */
#include "textnorm/src/fst/LazyGrammar.h"

#include <fmt/format.h>

#include "textnorm/src/Fatal.h"
#include "textnorm/src/fst/EmbeddedGrammars.h"
#include "textnorm/src/fst/LoadGz.h"

namespace textnorm::fst {

const Grammar& LazyGrammar::get() const {
    std::call_once(loaded_, [this] {
        const auto member = findEmbeddedGrammar(storedName_);
        if (!member) {
            fatal(fmt::format("bundled grammar {} is missing", storedName_));
        }
        // release() gives up ownership, so no destructor frees the grammar at exit.
        grammar_ = load_gz(*member).release();
    });
    return *grammar_;
}

} // namespace textnorm::fst
