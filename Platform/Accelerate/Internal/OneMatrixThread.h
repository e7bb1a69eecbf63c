#pragma once

#include <mutex>

#include <cblas.h>

namespace platform::internal {

// The products this system computes are small and per frame or per chunk (a mel filter bank against
// one spectrum, a projection of one chunk). The library would split each over all cores, which costs
// far more than it saves and, on a busy machine, makes a product tens of times slower; every caller
// already runs on threads of its own.
inline void useOneMatrixThread() {
    static std::once_flag once;
    std::call_once(once, [] { openblas_set_num_threads(1); });
}

} // namespace platform::internal
