#pragma once

#include <mutex>
#include <string_view>

#include "textnorm/src/fst/openfst/Grammar.h"

namespace textnorm::fst {

// A process-wide grammar loaded from the embedded table on first access. Concurrent first
// callers wait for the one load; afterwards every caller shares the same read-only grammar.
// It is never unloaded, so threads still normalizing while the process exits stay safe.
class LazyGrammar {
public:
    constexpr explicit LazyGrammar(std::string_view storedName) : storedName_(storedName) {}
    LazyGrammar(const LazyGrammar&) = delete;
    LazyGrammar& operator=(const LazyGrammar&) = delete;

    const Grammar& get() const;

private:
    std::string_view storedName_;
    mutable std::once_flag loaded_;
    mutable const Grammar* grammar_ = nullptr;
};

} // namespace textnorm::fst
