/*
 * Completes Grammar's forward-declared machine type for sources that use OpenFst.
 */
#pragma once

#include <fst/vector-fst.h>

#include "textnorm/src/fst/openfst/Grammar.h"

namespace textnorm::fst {

struct Grammar::Machine {
    ::fst::StdVectorFst fst;
};

} // namespace textnorm::fst
