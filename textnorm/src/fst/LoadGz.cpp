/*
 * Unpacks the member in memory, then parses it; either failure ends the process, so callers never
 * receive a null pointer.
 */
#include "textnorm/src/fst/LoadGz.h"

#include "textnorm/src/Fatal.h"
#include "textnorm/src/fst/Gzip.h"

namespace textnorm::fst {

std::unique_ptr<const Grammar> load_gz(std::span<const unsigned char> member) {
    const std::optional<std::string> content = gunzip(member);
    if (!content) {
        // The message states the expectation that did not hold.
        fatal("bundled grammar is valid gzip");
    }
    std::unique_ptr<const Grammar> grammar = Grammar::read(*content);
    if (!grammar) {
        fatal("bundled grammar is valid OpenFST binary");
    }
    return grammar;
}

} // namespace textnorm::fst
