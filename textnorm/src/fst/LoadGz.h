#pragma once

#include <memory>
#include <span>

#include "textnorm/src/fst/openfst/Grammar.h"

namespace textnorm::fst {

// Reads one embedded grammar: a gzip member holding an OpenFst binary vector FST with
// standard arcs. The grammars are constant data of the program, so a member that does not
// decompress or parse is a fault of the build and ends the process.
std::unique_ptr<const Grammar> load_gz(std::span<const unsigned char> member);

} // namespace textnorm::fst
