/*
 * Numbers back-end names from one process-wide atomic counter, so threads asking at once get
 * different names.
 */
#include "tests/Support/ScriptedBackends.h"

#include <atomic>

#include <fmt/format.h>

namespace tamsel::testing {

std::string uniqueBackendName(std::string_view family, std::string_view role) {
    static std::atomic<int> next{0};
    return fmt::format("{}-{}-{}", family, next++, role);
}

} // namespace tamsel::testing
