/*
 * Clears OpenFst's global fatal-error flag exactly once, even under concurrent first calls.
 */
#include "textnorm/src/fst/openfst/OpenFstErrors.h"

#include <mutex>

#include <fst/util.h>

namespace textnorm::fst {

void useNonFatalOpenFstErrors() {
    static std::once_flag once;
    std::call_once(once, [] { FLAGS_fst_error_fatal = false; });
}

} // namespace textnorm::fst
